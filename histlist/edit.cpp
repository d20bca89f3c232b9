/* Cell edits: the text rules of the edit, and the commit into the data
 * source of the history (an UPDATE through the ODBC library), the working
 * copy and the shown row. */
#include "list.h"
#include "scopeundo.h"
#include "tqzoodbc.h"
#include <string.h>

bool HistSqlValueIsSound(const std::string &text)
{
    std::vector<char> literal(2 * text.size() + 3);
    return literal.size() <= 0xFFFF &&
           WriteSqlLiteralFnI(text.c_str(), FALSE, literal.data(), (WORD)literal.size()) >= 0;
}

std::string HistSqlName(const std::string &name, WORD kind, char quote)
{
    std::vector<char> out(2 * name.size() + 8);
    if (out.size() > 0xFFFF || WriteSqlNameFnI(name.c_str(), kind, quote, out.data(), (WORD)out.size()) < 0)
        return "";
    return out.data();
}

/* A text field of the header, ending within its block. */
template <size_t N>
static std::string Block(const char (&text)[N])
{
    return std::string(text, strnlen(text, N));
}

static std::string FieldName(const char (&name)[32])
{
    return Block(name);
}

bool HistBuildUpdate(const DbsHeaderSt &header, const DbsFieldSt &edited, const DbsFieldSt &keyField,
                     const std::string &value, const std::string &key, char quote, std::string *sql,
                     std::vector<std::string> *values)
{
    if (!HistSqlValueIsSound(value) || !HistSqlValueIsSound(key)) return false;
    std::string table = HistSqlName(Block(header.u.szTable), SQL_NAME_TABLE, quote);
    std::string column = HistSqlName(FieldName(edited.szSourceColumn), SQL_NAME_COLUMN, quote);
    std::string keyColumn = HistSqlName(FieldName(keyField.szSourceColumn), SQL_NAME_COLUMN, quote);
    if (table.empty() || column.empty() || keyColumn.empty()) return false;
    /* The values are bound to the markers: whatever a session reads in a
     * literal, they can never become part of the statement. */
    *sql = "UPDATE " + table + " SET " + column + " = ? WHERE " + keyColumn + " = ?";
    *values = {value, key};
    return true;
}

std::string HistFilterEditText(const std::string &text, bool numberColumn, bool numeric)
{
    if (!numberColumn && !numeric) return text;
    std::string kept;
    for (char c : text) {
        BYTE b = (BYTE)c;
        if (numberColumn ? (b >= '0' && b <= '9') : isdigit2(b) != 0) kept += c;
    }
    return kept;
}

int HistEditKeyField(const std::vector<DbsFieldSt> &fields)
{
    char keyColumn[64] = "";
    LoadStringFnI(IDS_HL_KEY_COLUMN, keyColumn, sizeof keyColumn);
    for (size_t i = 0; i < fields.size(); i++)
        if (keyColumn[0] && FieldName(fields[i].szSourceColumn) == keyColumn) return (int)i;
    return -1;
}

/* The ODBC update of an edit; false (after saying why) when it was
 * refused or failed. */
static bool UpdateSource(const HistTable &work, int field, int keyField, const std::string &text,
                         const std::string &key)
{
    const DbsHeaderSt &h = work.header;
    if (!h.szDataSource[0] || !h.u.szTable[0]) return true;
    if (!work.fields[(size_t)field].szSourceColumn[0]) return true; /* not a column of the source */
    /* The statement is written in the identifier quote of the source, which
     * the ODBC library tells once connected; the update runs on the same
     * connection, committed there (rolled back when it fails). */
    std::string dsn = Block(h.szDataSource), uid = Block(h.szUserId), pwd = Block(h.szPassword);
    int slot = QvConnectOdbc(dsn.c_str(), uid.c_str(), pwd.c_str());
    if (!pwd.empty()) SecureZeroMemory(&pwd[0], pwd.size());
    int quote = slot < 0 ? -1 : QvGetIdentifierQuote(slot);
    if (quote < 0) {
        ShowODBCErrorFnBL();
        return false;
    }
    std::string sql;
    std::vector<std::string> values;
    if (!HistBuildUpdate(h, work.fields[(size_t)field], work.fields[(size_t)keyField], text, key, (char)quote, &sql,
                         &values)) {
        ErrorMessageFnV(GetFocus(), IDS_HL_CELL_SOURCE, NULL);
        return false;
    }
    const char *bound[] = {values[0].c_str(), values[1].c_str()};
    if (QvExecSqlParams(slot, sql.c_str(), bound, 2, NULL, 0) == -1) {
        ShowODBCErrorFnBL();
        return false;
    }
    return true;
}

bool HistCommitEdit(HistTable *work, HistRows *rows, long row, int field, const std::string &typed)
{
    if (row < 0 || row >= rows->table.Count() || field < 0 || field >= (int)work->fields.size()) return false;
    /* The source gets what the list keeps: no half of a character. */
    const std::string text = HistFitField(rows->table.fields[(size_t)field], typed);
    int keyField = HistEditKeyField(work->fields);
    if (keyField >= 0) {
        std::string key = HistFieldValue(rows->table.fields[(size_t)keyField], rows->table.Record(row));
        if (!UpdateSource(*work, field, keyField, text, key)) return false;
        const DbsFieldSt &kf = work->fields[(size_t)keyField];
        for (long r = 0; r < work->Count(); r++)
            if (HistFieldValue(kf, work->Record(r)) == key)
                HistSetFieldValue(work->fields[(size_t)field], work->Record(r), text);
    }
    HistSetFieldValue(rows->table.fields[(size_t)field], rows->table.Record(row), text);
    return true;
}

void ListCommitCellEditFnV(int commit)
{
    HWND edit = g_list.edit;
    if (!edit) return;
    /* Taken first: the commit may show a message, whose loop comes back here. */
    g_list.edit = NULL;
    /* The edit is ended as the scope is left, however the commit ends (a
     * buffer that cannot be had included): its window destroyed and its
     * state cleared. An edit left behind would stay over the grid, no
     * longer the list's. */
    ScopeUndo ended([edit] {
        g_list.editRow = -1;
        g_list.editField = -1;
        g_list.editChanged = false;
        DestroyWindow(edit);
        if (g_list.grid) {
            SetFocus(g_list.grid);
            InvalidateRect(g_list.grid, NULL, FALSE);
        }
    });
    SetImeStateFnV(edit, 0);
    if (commit && g_list.editChanged && g_list.editField >= 0) {
        char text[1024] = "";
        GetWindowTextA(edit, text, sizeof text);
        if (HistCommitEdit(&g_list.work, &g_list.rows, g_list.editRow, g_list.editField, text)) {
            if (!HistWriteTable(g_list.workPath.c_str(), g_list.work) ||
                !HistWriteTable(g_list.shownPath.c_str(), g_list.rows.table))
                ErrorMessageFnV(g_list.dialog, MSG_HL_WRITE_FAILED, NULL);
        }
    }
}
