// Replays the fuzz targets' kept inputs through the same bodies the fuzzers run: every input
// that once failed (fuzz/regressions/<target>/) and the seed corpora (fuzz/corpus/<target>/), so
// a reader that breaks one of its promises again fails here, under this build's sanitizers.
#include "fuzz/fuzz_bodies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using pemika::fuzz::Target;

const QString kFuzzFolder = QStringLiteral(PEMIKA_FUZZ_FOLDER);

struct BrokenPromise : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bodies abort by default; here a broken promise fails the test and names the input.
[[noreturn]] void Throw(std::string_view target, const QString& what) {
    throw BrokenPromise(std::string(target) + ": " + what.toStdString());
}

QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

class FuzzInputs : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override { pemika::fuzz::SetFailureHandler(Throw); }
    void TearDown() override { pemika::fuzz::SetFailureHandler(nullptr); }
};

TEST_P(FuzzInputs, ReplayWithoutBreakingAPromise) {
    const QString name =
        QString::fromUtf8(GetParam().name.data(), static_cast<qsizetype>(GetParam().name.size()));
    const QStringList seeds = FilesUnder(kFuzzFolder + QStringLiteral("/corpus/") + name);
    EXPECT_FALSE(seeds.isEmpty()) << "the target has no seed corpus";
    for (const QString& path : FilesUnder(kFuzzFolder + QStringLiteral("/regressions/") + name) + seeds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray input = file.readAll();
        try {
            GetParam().body(input);
        } catch (const BrokenPromise& broken) {
            ADD_FAILURE() << path.toStdString() << ": " << broken.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs,
                         ::testing::ValuesIn(pemika::fuzz::Targets().begin(), pemika::fuzz::Targets().end()),
                         [](const ::testing::TestParamInfo<Target>& target) {
                             return std::string(target.param.name);
                         });

// A folder whose name no body has would be built as a fuzzer that aborts, or never replayed.
TEST(FuzzFolders, EveryFolderNamesATarget) {
    for (const QString& kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
        const QDir folder(kFuzzFolder + u'/' + kind);
        for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_NE(pemika::fuzz::BodyNamed(name.toStdString()), nullptr)
                << kind.toStdString() << '/' << name.toStdString();
    }
}

} // namespace
