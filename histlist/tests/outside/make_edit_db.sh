#!/bin/sh
# The data source of the list's cell edits: a table keyed by Prt_Index,
# made afresh before the test program runs.
set -e
rm -f "$1"
/usr/bin/sqlite3 "$1" <<'SQL'
CREATE TABLE Printed (Prt_Index INTEGER PRIMARY KEY, Lot TEXT NOT NULL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12)
INSERT INTO Printed SELECT i, 'lot' || i FROM n;
SQL
