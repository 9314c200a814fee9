#pragma once

#include "platform/keys.h"

#include <cstddef>

// A backend's key table: one row per key of keys.h, pairing the key with the backend's own code
// for it. The table is read both ways, from a key to its code (the held keys' state) and from a
// code to its key (a pressed key's message).

template <typename Name, typename Code> struct KeyRow {
    Name key;
    Code code;
};

// The first row that `matches`, or null when none does.
template <typename Row, std::size_t N, typename Matches>
const Row* FirstRow(const Row (&table)[N], Matches matches) {
    for (const Row& row : table) {
        if (matches(row)) {
            return &row;
        }
    }
    return nullptr;
}

// The key's row, or null when the table has none.
template <typename Name, typename Code, std::size_t N>
const KeyRow<Name, Code>* RowOfKey(const KeyRow<Name, Code> (&table)[N], Name key) {
    return FirstRow(table, [key](const KeyRow<Name, Code>& row) { return row.key == key; });
}

// The first row holding the code, or null when none does.
template <typename Name, typename Code, std::size_t N>
const KeyRow<Name, Code>* RowOfCode(const KeyRow<Name, Code> (&table)[N], Code code) {
    return FirstRow(table, [code](const KeyRow<Name, Code>& row) { return row.code == code; });
}

// The key the code stands for, or `none` for a code of no key the program reads.
template <typename Name, typename Code, std::size_t N>
Name KeyOfCode(const KeyRow<Name, Code> (&table)[N], Code code, Name none) {
    const KeyRow<Name, Code>* row = RowOfCode(table, code);
    return row != nullptr ? row->key : none;
}

// The key has a row, and its code reads back as the key.
template <typename Name, typename Code, std::size_t N>
bool TableMapsKey(const KeyRow<Name, Code> (&table)[N], Name key) {
    const KeyRow<Name, Code>* row = RowOfKey(table, key);
    return row != nullptr && RowOfCode(table, row->code) == row;
}
