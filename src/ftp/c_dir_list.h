// The entries of a remote folder listing: cDirItem (one entry) and cDirList (the entries in the
// order they were added, found by name or by 1-based position).
#pragma once

#include "platform/runtime/oledate.h"

#include <QList>
#include <QString>

struct cDirItem
{
    bool ReadOnly = false; // 0x1
    bool Hidden = false; // 0x2
    bool System = false; // 0x4
    bool Directory = false; // 0x10
    bool Archive = false; // 0x20
    bool Normal = false; // 0x80
    bool Temporary = false; // 0x100
    bool Compressed = false; // 0x800
    bool Offline = false; // 0x1000
    rt::OleDate CreationTime;
    rt::OleDate LastAccessTime;
    rt::OleDate LastWriteTime;
    qint64 FileSize = 0;
    QString Filename;
};

class cDirList
{
public:
    // Adds an entry with the flags of the attribute bits. Names are keys compared exactly (two
    // names differing only in letter case are both kept); a name already present raises
    // ErrorVB 457.
    void Add(int lAttrib, rt::OleDate dtCreationTime, rt::OleDate dtLastAccessTime,
        rt::OleDate dtLastWriteTime, qint64 lFileSize, const QString &sFilename);
    // Removes every entry.
    void Clear() { m_items.clear(); }
    // The entry at a 1-based position (ErrorVB 9 outside the list).
    const cDirItem &Item(int index) const;
    // The entry of a name: the exact name, else the first differing only in letter case
    // (ErrorVB 5 when there is none).
    const cDirItem &Item(const QString &key) const;
    const cDirItem *find(const QString &key) const;
    int Count() const { return int(m_items.size()); }

    // Walking the list (the enumerator).
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    QList<cDirItem> m_items;
};
