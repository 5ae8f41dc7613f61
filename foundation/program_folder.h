#pragma once

#include "result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace pemika {

// The folder of the programs' files, the root of every stored relative path. Stored paths keep
// the format's backslash ("alarm\user1\", "team\alarm1.wav"); this is the one place that turns
// them into filesystem paths. The executables and the helper programs may live elsewhere (an
// installed Pemika keeps them under the install prefix and the files in the user's own folder).
class ProgramFolder {
public:
    ProgramFolder() = default;
    // Executables and helpers in the folder itself, as in the build tree.
    explicit ProgramFolder(QString root);
    ProgramFolder(QString root, QString programs, QString helpers);

    // Ends with "/".
    const QString& root() const { return m_root; }
    // The filesystem path of a stored path relative to the program folder.
    QString path(QStringView stored) const;
    // One of the system's executables ("pemika_config"), without the platform's suffix.
    QString program(QStringView name) const;
    // A helper executable ("pemika_play"), kept off the PATH in an installed Pemika.
    QString helper(QStringView name) const;

private:
    QString m_root;
    QString m_programs;
    QString m_helpers;
};

// A stored relative path in the filesystem's form ("team\a.wav" becomes "team/a.wav").
QString StoredToNative(QStringView stored);

// What the start reads to find the user's folders: the environment's variables, and the home
// folder the account database gives (empty when it has none).
struct UserEnvironment {
    std::function<QByteArray(const char*)> variable;
    // Asked only when $HOME does not name the home: the database may sit behind a slow service.
    std::function<QString()> accountHome;
};
// This process's environment and account.
UserEnvironment CurrentUserEnvironment();

// An XDG base folder ("XDG_DATA_HOME" or "XDG_CONFIG_HOME", with `inHome` its default under the
// home folder, ".local/share" or ".config"), without a trailing slash. The variable counts only
// when it holds an absolute path, as the XDG base directory rules say; the home is $HOME when
// absolute, else the account's. Empty when no home folder is known: never a folder under "/" or
// under the working folder.
QString XdgBaseFolder(const UserEnvironment& environment, const char* name, QStringView inHome);

// Where a start of either program looks for its folders.
struct InstallPlaces {
    QString executables; // the running executable's folder
    QString helpers;     // the installed helper programs' folder, tried after the executables' folder
    QString templates;   // the installed read-only program-folder template
    QString userData;    // the user's own program folder ($XDG_DATA_HOME/pemika); empty when no
                         // home folder is known
};

// The places of the running executable: the install layout it was built for, taken relative to
// the executable, so an unpacked package works from any prefix.
InstallPlaces CurrentInstallPlaces(const UserEnvironment& environment = CurrentUserEnvironment());

// The program folder both programs use: the executables' folder when it holds the settings
// template and can be written (the build tree, a copy carried on a stick, Windows); otherwise
// the user's own folder, made from the installed template at the first start (or when it is
// there but empty). A user's folder that holds files but no settings template is refused rather
// than filled over. The error names the folder and what is missing.
Result<ProgramFolder> OpenProgramFolder(const InstallPlaces& places);

// The folders and files of `paths` (the program folder itself included) that exist but cannot
// be written, each named once; empty when every save can work.
QStringList UnwritablePaths(const ProgramFolder& folder, const QStringList& storedPaths);
// The warning a start shows once when UnwritablePaths found some; empty when none.
QString UnwritableWarning(const QStringList& paths);

} // namespace pemika
