// A state that a function sets for the length of a scope and puts back when
// the scope ends, however it ends: every return, and an exception on its
// way to the export's boundary (a failed allocation among them), which
// would otherwise pass over an undo written as a plain statement at the
// end. The state is set first and the undo made next to it:
//
//     QvBusyStatusFnV(1);
//     ScopeUndo notBusy([] { QvBusyStatusFnV(0); });
//
// or by a function that returns the undo of the state it set, so that the
// two cannot be separated:
//
//     auto busy = ControllerBusyFor(operatorsLabeller);
//
// The undo runs once and must throw nothing (it runs from a destructor).
#pragma once
#include <utility>

template <typename Undo> class ScopeUndo {
public:
    explicit ScopeUndo(Undo undo) : undo_(std::move(undo)) {}
    ~ScopeUndo()
    {
        if (held_)
            undo_();
    }
    ScopeUndo(const ScopeUndo &) = delete;
    ScopeUndo &operator=(const ScopeUndo &) = delete;

    // Undone now rather than at the scope's end (and not again then).
    void UndoNow()
    {
        if (held_) {
            held_ = false;
            undo_();
        }
    }

private:
    Undo undo_;
    bool held_ = true;
};
