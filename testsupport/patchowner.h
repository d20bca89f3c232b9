// The object behind the replacement functions of import patches, which
// other threads may be calling while the object ends: a call reaches the
// object only through a Use, which stays empty once the object has begun
// to end, and the end waits until the calls that reached it are over. A
// call that finds no object forwards to the function it replaced, which the
// replacement keeps in a static of its own.
#pragma once
#include <windows.h>
#include <atomic>

template <typename T> class PatchOwner {
public:
    class Use {
    public:
        Use()
        {
            // Counted before the look: an end that has not seen the count
            // has already emptied the object, which this look then finds.
            s_busy++;
            obj_ = s_current.load();
            if (!obj_) s_busy--;
        }
        ~Use()
        {
            if (obj_) s_busy--;
        }
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;
        T *operator->() const { return obj_; }
        explicit operator bool() const { return obj_ != nullptr; }

    private:
        T *obj_;
    };

    // One object at a time: false while another is open.
    static bool Open(T *obj)
    {
        T *none = nullptr;
        return s_current.compare_exchange_strong(none, obj);
    }
    // Empties the object (when it is obj) and waits until the calls that
    // reached it are over.
    static void Close(T *obj)
    {
        T *was = obj;
        if (!s_current.compare_exchange_strong(was, nullptr)) return;
        while (s_busy.load() > 0) Sleep(1);
    }

private:
    static inline std::atomic<T *> s_current{nullptr};
    static inline std::atomic<long> s_busy{0};
};
