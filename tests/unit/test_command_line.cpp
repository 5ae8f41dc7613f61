/*
 * Checks the two command-line helpers: FindInfoRequest, which picks the help or version request
 * from the arguments, and LeftoverArgumentError, which builds the complaint for arguments nothing
 * else consumed, in the "Try '--help'" style.
 */
#include "foundation/command_line.h"

#include <gtest/gtest.h>

using namespace pemika;

namespace {
QStringList Args(std::initializer_list<const char16_t*> texts) {
    QStringList list;
    for (const char16_t* text : texts)
        list.append(QString::fromUtf16(text));
    return list;
}
} // namespace

// The first of --help, -h or --version wins; other options are skipped, "--" ends the search, and
// only exact spellings count.
TEST(CommandLine, HelpAndVersionAreFoundBeforeTheEndOfOptionsOnly) {
    struct Case {
        std::initializer_list<const char16_t*> arguments;
        InfoRequest request;
    } cases[] = {
        {{}, InfoRequest::None},
        {{u"--help"}, InfoRequest::Help},
        {{u"-h"}, InfoRequest::Help},
        {{u"--version"}, InfoRequest::Version},
        {{u"--version", u"--help"}, InfoRequest::Version},
        {{u"-platform", u"offscreen", u"--help"}, InfoRequest::Help},
        {{u"--", u"--help"}, InfoRequest::None},
        {{u"--helpme", u"-help", u"--versions"}, InfoRequest::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindInfoRequest(Args(c.arguments)), c.request)
            << Args(c.arguments).join(u' ').toStdString();
}

// Only the first leftover is named. A leading dash makes it an option, but a lone "-" is an
// operand, and after "--" even "--bogus" is an operand; "--" alone gives no complaint.
TEST(CommandLine, TheFirstLeftoverIsNamedAsAnOptionOrAnOperand) {
    struct Case {
        std::initializer_list<const char16_t*> leftovers;
        const char16_t* complaint; // empty: nothing to complain about
    } cases[] = {
        {{}, u""},
        {{u"--bogus", u"stray"}, u"unrecognized option '--bogus'"},
        {{u"-x"}, u"unrecognized option '-x'"},
        {{u"stray", u"--bogus"}, u"extra operand 'stray'"},
        {{u"-"}, u"extra operand '-'"},
        {{u"--"}, u""},
        {{u"--", u"--bogus"}, u"extra operand '--bogus'"},
    };
    for (const Case& c : cases) {
        const QString complaint = QString::fromUtf16(c.complaint);
        EXPECT_EQ(
            LeftoverArgumentError(u"pemika", Args(c.leftovers)),
            complaint.isEmpty()
                ? QString()
                : QStringLiteral("pemika: %1\nTry 'pemika --help' for more information.\n").arg(complaint))
            << Args(c.leftovers).join(u' ').toStdString();
    }
}
