#pragma once

#include "foundation/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pemika {

// What the scheduler's drive, folder and file lists show, read from the file system. Folders
// here end without a separator, except a root ("/", "C:/").

// The roots of the mounted file systems that are ready, "/" (or the system drive) first, and the
// user's home folder, where most pictures are.
QStringList DriveRoots();

// The entry of `drives` that holds `folder`: the longest one it lies in; empty when none does.
QString DriveOf(const QStringList& drives, const QString& folder);

struct FolderEntry {
    QString path;
    QString name;
    int depth = 0;
    bool open = false; // a folder on the way down to the shown one, the shown one included
};

// The folder list for `folder` on `drive`: each folder from the drive down to `folder`, then the
// folders inside `folder` sorted without regard to case. Fails, naming the folder, when it does
// not exist or cannot be read.
Result<QList<FolderEntry>> FolderEntries(const QString& drive, const QString& folder);

// The bitmap files ("*.bmp", matched without regard to case) of a folder, sorted without regard
// to case. Fails, naming the folder, when it does not exist or cannot be read.
Result<QStringList> BitmapFiles(const QString& folder);

} // namespace pemika
