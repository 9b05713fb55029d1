/*
 * Stores listing entries in the order they were added and finds them by 1-based position or by
 * name. Add turns the attribute bits it is given into separate flags.
 */
#include "ftp/c_dir_list.h"

#include "platform/runtime/errorvb.h"

void cDirList::Add(int lAttrib, rt::OleDate dtCreationTime, rt::OleDate dtLastAccessTime,
    rt::OleDate dtLastWriteTime, qint64 lFileSize, const QString &sFilename)
{
    // The duplicate test is exact, so "A.TXT" can join "a.txt", but a second "a.txt" raises the
    // error.
    for (const cDirItem &i : m_items)
        if (i.Filename == sFilename)
            throw ErrorVB(457,
                QStringLiteral("This key is already associated with an element of this "
                               "collection"));
    cDirItem e;
    e.ReadOnly = lAttrib & 0x1;
    e.Hidden = lAttrib & 0x2;
    e.System = lAttrib & 0x4;
    e.Directory = lAttrib & 0x10;
    e.Archive = lAttrib & 0x20;
    e.Normal = lAttrib & 0x80;
    e.Temporary = lAttrib & 0x100;
    e.Compressed = lAttrib & 0x800;
    e.Offline = lAttrib & 0x1000;
    e.CreationTime = dtCreationTime;
    e.LastAccessTime = dtLastAccessTime;
    e.LastWriteTime = dtLastWriteTime;
    e.FileSize = lFileSize;
    e.Filename = sFilename;
    m_items.append(e);
}

const cDirItem &cDirList::Item(int index) const
{
    if (index < 1 || index > m_items.size())
        throw ErrorVB(rt::err::SubscriptOutOfRange);
    return m_items.at(index - 1);
}

const cDirItem *cDirList::find(const QString &key) const
{
    // Two passes make an exact match win over an earlier case variant: with "a.txt" added before
    // "A.TXT", find("A.TXT") returns the second. The pointer is into m_items and lasts only until
    // the list changes.
    for (const cDirItem &i : m_items)
        if (i.Filename == key)
            return &i;
    for (const cDirItem &i : m_items)
        if (i.Filename.compare(key, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const cDirItem &cDirList::Item(const QString &key) const
{
    if (const cDirItem *i = find(key))
        return *i;
    throw ErrorVB(rt::err::InvalidCall);
}
