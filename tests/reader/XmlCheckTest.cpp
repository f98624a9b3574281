// Well-formedness check: first error with its line and line text, DTD
// validation only with a DOCTYPE, external files only from the file's folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "reader/ReaderTestSupport.h"
#include "reader/XmlCheck.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using testenv::WriteFile;

namespace {

// A German literal's Windows-1252 bytes as a std::string. (A function of its
// own: clang 14 crashes when it tries the string's constructor on the literal
// at compile time.)
std::string AnsiText(const char* text) { return text; }

const char kDtd[] = "<!ELEMENT A (B*)>\n<!ELEMENT B (#PCDATA)>\n";

struct Checked {
    int result;
    CString messages;
};

Checked Check(const std::string& path) {
    Checked c{0, CString("vorher")};
    c.result = xmlcheck::CheckXmlSyntax(CString(path), &c.messages);
    return c;
}

// The message text after what the caller had before.
std::string Added(const Checked& c) { return c.messages.Mid(6).str(); }

}  // namespace

TEST(XmlCheck, WellFormedFileAppendsNothing) {
    std::string dir = testenv::MakeTempDir("xml");
    WriteFile(dir + "/ok.xml", "<?xml version=\"1.0\"?>\n<!-- x -->\n<A><B>eins</B><B/></A>\n");
    Checked c = Check(dir + "/ok.xml");
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.messages, "vorher");
    EXPECT_EQ(xmlcheck::CheckXmlSyntax(CString(dir + "/ok.xml"), nullptr), 1);
}

TEST(XmlCheck, UnclosedTagReportsFirstErrorWithLineAndText) {
    std::string dir = testenv::MakeTempDir("xml");
    // two faults; the first (line 5) is the one reported, not the last
    WriteFile(dir + "/bad.xml", "<?xml version=\"1.0\"?>\n<A>\n  <B>text\n  <C/>\n</A>\n<D></E>\n");
    Checked c = Check(dir + "/bad.xml");
    EXPECT_EQ(c.result, 0);
    std::string m = Added(c);
    std::string head = AnsiText("Überprüfung auf XML-Syntax in Zeile "_ansi) + "5 fehlerhaft: \r\nFehler: ";
    ASSERT_EQ(m.rfind(head, 0), 0u) << m;
    EXPECT_NE(m.find("\r\n\r\nText: </A>\r\n"), std::string::npos) << m;
    EXPECT_EQ(m.find("</E>"), std::string::npos) << "only the first error is reported";
    // the reason ends in a line break of its own, lines break as CR LF only
    EXPECT_EQ(m.substr(m.size() - 2), "\r\n");
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '\n') {
            EXPECT_EQ(m[i - 1], '\r') << i;
        }
    }

    EXPECT_EQ(xmlcheck::CheckXmlSyntax(CString(dir + "/bad.xml"), nullptr), 0);
}

// A file that holds no element: told as the library tells it when it reads
// the file whole ("Document is empty", or no start tag found), never as
// content after the end of the document.
TEST(XmlCheck, AFileWithoutAnElementIsToldSo) {
    std::string dir = testenv::MakeTempDir("xml");
    const std::string cases[] = {"", " \r\n\t\n", "\xEF\xBB\xBF", "<?xml version=\"1.0\"?>\n", "<!-- nur -->\n"};
    for (const std::string& bytes : cases) {
        WriteFile(dir + "/leer.xml", bytes);
        // the library's own word for it
        xmlResetLastError();
        xmlDocPtr whole = xmlReadFile((dir + "/leer.xml").c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
        xmlErrorPtr err = xmlGetLastError();
        ASSERT_EQ(whole, nullptr);
        ASSERT_NE(err, nullptr);
        std::string reason = err->message;
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();

        Checked c = Check(dir + "/leer.xml");
        EXPECT_EQ(c.result, 0);
        const std::string m = Added(c);
        EXPECT_NE(m.find("\r\nFehler: " + reason + "\r\n"), std::string::npos) << "[" << bytes << "] " << m;
        EXPECT_EQ(m.find("Extra content"), std::string::npos) << "[" << bytes << "] " << m;
    }
}

// A CR alone ends a line as CR LF and LF do: a file with old Mac line ends
// gives the line and its text as its twins do, also with the fault far
// behind the first read block.
TEST(XmlCheck, EveryKindOfLineEndCountsTheSameLines) {
    std::string dir = testenv::MakeTempDir("xml");
    std::string filler;
    for (int i = 0; i < 20000; ++i) filler += "  <B>Zeile " + std::to_string(i) + "</B>\n";
    const std::string lf = "<?xml version=\"1.0\"?>\n<A>\n" + filler + "  <B>text\n  <C/>\n</A>\n";
    const std::string head = AnsiText("Überprüfung auf XML-Syntax in Zeile "_ansi) + "20005 fehlerhaft: \r\nFehler: ";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string file;
        for (char c : lf) file += c == '\n' ? std::string(end) : std::string(1, c);
        WriteFile(dir + "/bad.xml", file);
        Checked c = Check(dir + "/bad.xml");
        EXPECT_EQ(c.result, 0);
        const std::string m = Added(c);
        EXPECT_EQ(m.rfind(head, 0), 0u) << m;
        EXPECT_NE(m.find("\r\n\r\nText: </A>\r\n"), std::string::npos) << m;
    }
}

TEST(XmlCheck, SourceTextIsConvertedToAnsiAndCappedOnLongLines) {
    std::string dir = testenv::MakeTempDir("xml");
    WriteFile(dir + "/latin1.xml",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<A>Gr\xF6\xDF"
              "e</B>\n");
    WriteFile(dir + "/utf8.xml",
              "<?xml version=\"1.0\"?>\n<A>Gr\xC3\xB6\xC3\x9F"
              "e</B>\n");
    for (const char* name : {"/latin1.xml", "/utf8.xml"}) {
        Checked c = Check(dir + name);
        EXPECT_EQ(c.result, 0);
        EXPECT_NE(Added(c).find(std::string("Text: <A>") + "Größe"_ansi + "</B>\r\n"), std::string::npos)
            << name << ": " << Added(c);
    }

    std::string line = "<A>";
    for (int i = 0; i < 20000; ++i) line += "<B>x</B>";
    line += "<B></A>";
    WriteFile(dir + "/oneline.xml", line);
    Checked c = Check(dir + "/oneline.xml");
    EXPECT_EQ(c.result, 0);
    std::string m = Added(c);
    size_t text = m.find("Text: ");
    ASSERT_NE(text, std::string::npos);
    EXPECT_LE(m.size() - text, 1100u);
    EXPECT_NE(m.find("</A>", text), std::string::npos) << "the window shows the place of the error";
}

TEST(XmlCheck, DoctypeValidatesAgainstTheDtdBesideTheFile) {
    std::string dir = testenv::MakeTempDir("dtd");
    WriteFile(dir + "/a.dtd", kDtd);
    WriteFile(dir + "/valid.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE A SYSTEM \"a.dtd\">\n<A><B>x</B></A>\n");
    WriteFile(dir + "/invalid.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE A SYSTEM \"a.dtd\">\n<A>\n<C/>\n</A>\n");
    EXPECT_EQ(Check(dir + "/valid.xml").result, 1);
    Checked c = Check(dir + "/invalid.xml");
    EXPECT_EQ(c.result, 0);
    EXPECT_NE(Added(c).find("Zeile 4 "), std::string::npos) << Added(c);

    // a folder name that is no valid URI (blank) still finds its DTD
    std::string spaced = dir + "/mit Leerzeichen";
    fs::create_directories(spaced);
    WriteFile(spaced + "/a.dtd", kDtd);
    WriteFile(spaced + "/valid.xml", "<!DOCTYPE A SYSTEM \"a.dtd\"><A><B/></A>");
    EXPECT_EQ(Check(spaced + "/valid.xml").result, 1) << Added(Check(spaced + "/valid.xml"));
}

// A DTD that cannot be loaded no longer ends the check at the DOCTYPE: one
// line says so, and the whole file is checked without it, so a fault further
// down is still found.
TEST(XmlCheck, MissingDtdIsOneLineAndTheRestIsStillChecked) {
    std::string dir = testenv::MakeTempDir("dtd");
    const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE BMECAT SYSTEM \"bmecat_new_catalog_1_2.dtd\">\n";
    struct Case {
        const char* name;
        std::string body;
        bool wellFormed;
        const char* error;  // the first error's line, "" for none
    } cases[] = {
        {"well-formed", "<BMECAT><A>x</A></BMECAT>\n", true, ""},
        // entities the DTD would declare are no fault without it
        {"entity of the DTD", "<BMECAT><A>&auml;</A></BMECAT>\n", true, ""},
        {"syntax error further down", "<BMECAT>\n<A>x</A>\n<B>y</A>\n</BMECAT>\n", false, "Zeile 5 fehlerhaft"},
        {"cut short", "<BMECAT>\n<A>x</A>\n<B>", false, "fehlerhaft"},
    };
    for (const Case& c : cases) {
        WriteFile(dir + "/cat.xml", head + c.body);
        CString messages;
        bool wellFormed = !c.wellFormed;
        EXPECT_EQ(xmlcheck::CheckXmlSyntax(CString(dir + "/cat.xml"), &messages, &wellFormed), 0) << c.name;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.name;
        std::string m = messages.str();
        std::string first = m.substr(0, m.find("\r\n") + 2);
        EXPECT_EQ(first.rfind(AnsiText("Überprüfung auf XML-Syntax in Zeile 2: Externe Datei \""_ansi), 0), 0u)
            << c.name << ": " << m;
        EXPECT_NE(
            first.find("/bmecat_new_catalog_1_2.dtd\" kann nicht geladen werden: Datei oder Ordner nicht gefunden."),
            std::string::npos)
            << m;
        EXPECT_NE(first.find(" Die Datei wird ohne die DTD auf XML-Syntax gepr"), std::string::npos) << m;
        if (*c.error) {
            EXPECT_NE(m.find(c.error, first.size()), std::string::npos) << c.name << ": " << m;
        } else {
            EXPECT_EQ(m, first) << c.name;
        }
    }
}

// Whether the file is well-formed XML, apart from the check's result: a DTD
// validity fault is no syntax error, a file that cannot be read is not XML.
TEST(XmlCheck, WellFormedAnswersForTheLoad) {
    std::string dir = testenv::MakeTempDir("wf");
    WriteFile(dir + "/a.dtd", kDtd);
    struct Case {
        const char* name;
        std::string text;
        int result;
        bool wellFormed;
    } cases[] = {
        {"good", "<A><B>x</B></A>", 1, true},
        {"invalid against its DTD", "<!DOCTYPE A SYSTEM \"a.dtd\">\n<A><C/></A>\n", 0, true},
        {"invalid, then broken", "<!DOCTYPE A SYSTEM \"a.dtd\">\n<A><C/>\n<B></A>\n", 0, false},
        {"empty", "", 0, false},
        {"no catalogue but XML", "<notacatalogue/>", 1, true},
        {"truncated", "<A><B>x</B><B>y", 0, false},
    };
    for (const Case& c : cases) {
        WriteFile(dir + "/f.xml", c.text);
        bool wellFormed = !c.wellFormed;
        CString messages;
        EXPECT_EQ(xmlcheck::CheckXmlSyntax(CString(dir + "/f.xml"), &messages, &wellFormed), c.result) << c.name;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.name << ": " << messages.str();
    }
    bool wellFormed = true;
    EXPECT_EQ(xmlcheck::CheckXmlSyntax(CString(dir + "/fehlt.xml"), nullptr, &wellFormed), 0);
    EXPECT_FALSE(wellFormed);
}

TEST(XmlCheck, ExternalFilesOutsideTheFolderAreNeverRead) {
    std::string root = testenv::MakeTempDir("ext");
    std::string dir = root + "/cat";
    fs::create_directories(dir);
    // a DTD that would make every document valid, one level up
    WriteFile(root + "/outside.dtd", kDtd);
    fs::create_symlink(root + "/outside.dtd", dir + "/link.dtd");
    struct Case {
        const char* what;
        std::string doctype;
    } cases[] = {
        {"parent folder", "<!DOCTYPE A SYSTEM \"../outside.dtd\">"},
        {"absolute path", "<!DOCTYPE A SYSTEM \"" + root + "/outside.dtd\">"},
        {"file URL", "<!DOCTYPE A SYSTEM \"file://" + root + "/outside.dtd\">"},
        {"escaped dots", "<!DOCTYPE A SYSTEM \"%2e%2e/outside.dtd\">"},
        {"symbolic link", "<!DOCTYPE A SYSTEM \"link.dtd\">"},
        {"network", "<!DOCTYPE A SYSTEM \"http://127.0.0.1:9/a.dtd\">"},
        {"entity", "<!DOCTYPE A [<!ELEMENT A ANY><!ENTITY x SYSTEM \"../outside.dtd\">]>"},
    };
    for (const Case& k : cases) {
        bool entity = k.doctype.find("ENTITY") != std::string::npos;
        std::string body = k.doctype + (entity ? "\n<A>&x;</A>\n" : "\n<A><B>x</B></A>\n");
        WriteFile(dir + "/cat.xml", body);
        Checked c = Check(dir + "/cat.xml");
        EXPECT_EQ(c.result, 0) << k.what;
        EXPECT_NE(Added(c).find("nicht im Ordner der Datei"), std::string::npos) << k.what << ": " << Added(c);
    }
}

TEST(XmlCheck, EntitiesAreNotExpanded) {
    std::string dir = testenv::MakeTempDir("ent");
    // exponential expansion: 16 x 8^11 characters (137 GB) behind one reference
    std::string bomb = "<!DOCTYPE A [<!ELEMENT A (#PCDATA)><!ENTITY e0 \"xxxxxxxxxxxxxxxx\">";
    for (int i = 1; i < 12; ++i) {
        std::string prev = "&e" + std::to_string(i - 1) + ";";
        bomb +=
            "<!ENTITY e" + std::to_string(i) + " \"" + prev + prev + prev + prev + prev + prev + prev + prev + "\">";
    }
    bomb += "]><A>&e11;</A>";
    // quadratic expansion: a 100 KB entity referenced 100,000 times (10 GB);
    // a parser that expanded it would refuse it as too large, so the result
    // and the messages show that the references stayed references
    std::string wide = "<!DOCTYPE A [<!ELEMENT A (#PCDATA)><!ENTITY w \"" + std::string(100000, 'x') + "\">]><A>";
    for (int i = 0; i < 100000; ++i) wide += "&w;";
    wide += "</A>";
    struct Case {
        const char* what;
        std::string xml;
        int result;
        const char* reason;  // in the message when the result is 0
    } cases[] = {
        {"exponential expansion is refused", bomb, 0, "\r\nFehler: Detected an entity reference loop\r\n"},
        {"quadratic expansion stays a reference", wide, 1, nullptr},
        {"an ordinary entity is fine", "<!DOCTYPE A [<!ELEMENT A (#PCDATA)><!ENTITY e \"Kabel\">]><A>&e;</A>", 1,
         nullptr},
    };
    for (const Case& k : cases) {
        WriteFile(dir + "/ent.xml", k.xml);
        Checked c = Check(dir + "/ent.xml");
        EXPECT_EQ(c.result, k.result) << k.what << ": " << Added(c);
        if (k.reason) {
            EXPECT_EQ(Added(c).rfind(AnsiText("Überprüfung auf XML-Syntax in Zeile "_ansi) + "1 fehlerhaft: ", 0),
                      0u)
                << k.what << ": " << Added(c);
            EXPECT_NE(Added(c).find(k.reason), std::string::npos) << k.what << ": " << Added(c);
        } else {
            EXPECT_EQ(c.messages, "vorher") << k.what;
        }
    }
}

TEST(XmlCheck, MissingFileIsReportedOnLineZero) {
    std::string dir = testenv::MakeTempDir("xml");
    Checked c = Check(dir + "/fehlt.xml");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(Added(c).rfind(AnsiText("Überprüfung auf XML-Syntax in Zeile 0 fehlerhaft: "_ansi), 0), 0u)
        << Added(c);
}

TEST(XmlCheck, SystemErrorsAreGivenInGerman) {
    std::string dir = testenv::MakeTempDir("xml");
    fs::create_directories(dir + "/ordner.dtd");
    WriteFile(dir + "/cat.xml", "<!DOCTYPE A SYSTEM \"ordner.dtd\">\n<A/>\n");
    struct Case {
        const char* what;
        std::string path, reason;
        int err;
    } cases[] = {
        {"missing file", dir + "/fehlt.xml",
         "\r\nFehler: Die Datei kann nicht geöffnet werden: Datei oder Ordner nicht gefunden", ENOENT},
        // the DTD's one line; the file is then checked without it
        {"DTD that is a folder", dir + "/cat.xml",
         "ordner.dtd\" kann nicht geladen werden: Der Pfad ist ein Ordner, keine Datei. Die Datei wird ohne die DTD "
         "auf XML-Syntax geprüft.",
         EISDIR},
    };
    for (const Case& k : cases) {
        Checked c = Check(k.path);
        EXPECT_EQ(c.result, 0) << k.what;
        EXPECT_NE(Added(c).find(cp::Utf8ToAnsi(k.reason).str() + "\r\n"), std::string::npos)
            << k.what << ": " << Added(c);
        EXPECT_EQ(Added(c).find(std::strerror(k.err)), std::string::npos) << k.what << ": " << Added(c);
    }
}

// The check run beside the read (StartXmlCheck) gives the same result, the
// same well-formedness and the same messages in the same place as the check
// run after the read.
TEST(XmlCheck, CheckBesideTheReadMatchesTheCheckAfterIt) {
    std::string dir = testenv::MakeTempDir("beside");
    WriteFile(dir + "/a.dtd", kDtd);
    const std::string article =
        "<ARTICLE><SUPPLIER_AID>1</SUPPLIER_AID><ARTICLE_DETAILS><DESCRIPTION_SHORT>Kabel</DESCRIPTION_SHORT>"
        "</ARTICLE_DETAILS></ARTICLE>\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"good", "<BMECAT version=\"1.2\"><T_NEW_CATALOG>" + article + "</T_NEW_CATALOG></BMECAT>\n"},
        {"reader and check complain", "<BMECAT version=\"1.2\"><T_NEW_CATALOG>\n<ARTICLE><FOO>x</FOO>\n</BMECAT>\n"},
        {"DTD missing", "<!DOCTYPE BMECAT SYSTEM \"fehlt.dtd\">\n<BMECAT><T_NEW_CATALOG></T_NEW_CATALOG></BMECAT>\n"},
        {"no catalogue", "<A><B>x</B>"},
    };
    auto load = [](const std::string& path, bool beside, CString& messages, bool& wellFormed) {
        CSetCtrl catalog;
        readertest::AddRoot(catalog);
        CBMECatRead reader;
        if (beside) reader.StartXmlCheck(CString(path));
        reader.ReadCatalog(CString(path), &catalog, &messages);
        messages += "\r\n\r\n";
        return reader.CheckXmlSyntax(CString(path), &messages, &wellFormed);
    };
    for (const Case& c : cases) {
        WriteFile(dir + "/cat.xml", c.text);
        CString after, beside;
        bool wfAfter = false, wfBeside = true;
        const int rAfter = load(dir + "/cat.xml", false, after, wfAfter);
        EXPECT_EQ(load(dir + "/cat.xml", true, beside, wfBeside), rAfter) << c.name;
        EXPECT_EQ(wfBeside, wfAfter) << c.name;
        EXPECT_EQ(beside, after) << c.name;
    }
    // a check started for another file is not taken: the asked one runs then
    WriteFile(dir + "/good.xml", "<A/>");
    WriteFile(dir + "/bad.xml", "<A>");
    CBMECatRead reader;
    reader.StartXmlCheck(CString(dir + "/bad.xml"));
    EXPECT_EQ(reader.CheckXmlSyntax(CString(dir + "/good.xml"), nullptr), 1);
    EXPECT_EQ(reader.CheckXmlSyntax(CString(dir + "/bad.xml"), nullptr), 0);
    reader.StartXmlCheck(CString(dir + "/bad.xml"));  // left running: the reader waits for it when it goes
}
