#pragma once

// The tables of the operator's record, one text of SQL a schema version: a file of version n is brought
// to version n + 1 by running the text of version n + 1, so a new file runs them all in order.

namespace kelvane::record_schema {

// Version 1: sites, records (notes, acknowledgements of overdue sites, suspensions) and the changes
// that can be undone.
inline constexpr const char* kVersion1 = R"sql(
CREATE TABLE site (
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL UNIQUE,  -- the name case-folded, as the site tree compares names
    name TEXT NOT NULL         -- the name as first written
);
CREATE TABLE record (
    id INTEGER PRIMARY KEY,
    site_id INTEGER NOT NULL REFERENCES site (id),
    kind TEXT NOT NULL CHECK (kind IN ('note', 'acknowledgement', 'suspension')),
    text TEXT NOT NULL,
    written TEXT NOT NULL,  -- local time, YYYY-MM-DD HH:MM:SS
    author TEXT NOT NULL,
    seen TEXT,              -- an acknowledgement: the latest success or report it saw
    from_time TEXT,         -- a suspension: from
    until_time TEXT,        -- a suspension: until, excluded; NULL while open
    removed INTEGER NOT NULL DEFAULT 0 CHECK (removed IN (0, 1))
);
CREATE INDEX record_by_site ON record (site_id, written);
CREATE TABLE record_change (
    id INTEGER PRIMARY KEY,
    record_id INTEGER NOT NULL REFERENCES record (id) ON DELETE CASCADE,
    action TEXT NOT NULL CHECK (action IN ('add', 'end', 'remove')),
    previous_until TEXT     -- 'end': the suspension's end before it
);
CREATE INDEX record_change_by_record ON record_change (record_id);
)sql";

// Version 2: records of a unit, and acknowledgements of an alarm or trip code at a unit.
inline constexpr const char* kVersion2 = R"sql(
ALTER TABLE record ADD COLUMN unit INTEGER CHECK (unit >= 0);
ALTER TABLE record ADD COLUMN code_kind TEXT CHECK (code_kind IN ('alarm', 'trip'));
ALTER TABLE record ADD COLUMN code INTEGER CHECK (code BETWEEN 0 AND 15);
)sql";

}  // namespace kelvane::record_schema
