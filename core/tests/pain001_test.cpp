// pain.001: the XML text helpers, the writer and the reader.
#include <gtest/gtest.h>

#ifdef QUILLMERE_TEST_EXPAT
#include <expat.h>
#endif

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../src/conversions/xml_reader.hpp"
#include "../src/conversions/xml_text.hpp"
#include "engine_fixture.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/text.hpp"

namespace {

using namespace quillmere;
using fixture::put;
using fixture::utf8;

// Decodes leniently, so a malformed byte in a test string arrives as U+FFFD instead of stopping
// the test; the cases with broken UTF-8 depend on that.
std::u16string u(const std::string& s) { return decodeUtf8Lenient(s, false); }

// ---- Text helpers -------------------------------------------------------------------

TEST(XmlText, Escape) {
    // Both kinds of quote are escaped along with the markup characters, so the result fits an
    // attribute value as well as element text.
    EXPECT_EQ(utf8(xmlEscape(u("a&b <c> \"d\" 'e'"))), "a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;");
    // Escaping does not look for references already present: the ampersand of "&lt;" is escaped
    // again, so a reader gets back the four characters as they were given.
    EXPECT_EQ(utf8(xmlEscape(u("&lt;"))), "&amp;lt;");
    // U+FFFD as a reference, which the reader takes back (it refuses the character itself).
    EXPECT_EQ(utf8(xmlEscape(u("a\xEF\xBF\xBD\x01"))), "a&#xFFFD; ");
}

// What the reader tells of a document: "<name>" for an element in the
// namespace "urn:x", "<?name>" for one in another, text pieces joined, "/"
// for an end; or the fault and its line.
std::string walked(const std::string& xml) {
    // The three callbacks append to this one string by reference, so it must outlive the readXml
    // call. Its order is the order of the events, which lets one string comparison check nesting,
    // text and namespaces together.
    std::string out;
    XmlEvents ev{
        [&](const XmlOpenTag& t) {
            // An element in no namespace also counts as "another" one and is told with "<?", as
            // the case that undeclares the default namespace with xmlns='' shows.
            out += (t.uri == u"urn:x" ? "<" : "<?") + utf8(std::u16string(t.local));
            // The attribute is asked for by its exact, unprefixed name. "ccy" and "x:Ccy"
            // therefore leave no trace in the told text, and the cases below rely on that silence.
            if (auto ccy = xmlAttributeValue(t, u"Ccy")) out += " Ccy=" + utf8(*ccy);
            out += ">";
        },
        [&](std::u16string_view s) { out += utf8(std::u16string(s)); },
        [&] { out += "/"; },
    };
    // Events sent before a fault is met are dropped here: a faulty document yields only its fault,
    // even if half of it had been told by then.
    const auto fault = readXml(u(xml), ev);
    return fault ? "line " + std::to_string(fault->line) + ": " + utf8(std::u16string(fault->reason)) : out;
}

// An empty-element tag is told as an open and an end, so "<b/>" reads exactly like "<b></b>".
// Comments and processing instructions leave nothing behind, and the text on either side of them
// joins.
TEST(XmlReader, WellFormedDocumentsAreTold) {
    struct Case {
        std::string xml, told;
    };
    // Some cases carry more than one rule. In the CDATA case "&amp;" stays five characters, while
    // "\r\n" and a lone "\r" each become one "\n". In the case that binds p twice, the inner
    // binding holds only inside b: p:c is in urn:x, but p:d, after b has closed, is in urn:y
    // again.
    for (const Case& c : std::vector<Case>{
             {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a xmlns=\"urn:x\">t</a>\n", "<a>t/"},
             {"\xEF\xBB\xBF<a xmlns='urn:x'/>", "<a>/"},
             {"<p:a xmlns:p=\"urn:x\"><b xmlns=\"urn:x\"/><q:c xmlns:q=\"urn:y\"/></p:a>", "<a><b>/<?c>//"},
             {"<a xmlns='urn:x'>1 &lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F600;</a>",
              "<a>1 <>&\"' AB\xF0\x9F\x98\x80/"},
             {"<a xmlns='urn:x'>x<!-- c -->y<?pi z?><![CDATA[<b>&amp;]]>\r\nz\r</a>", "<a>xy<b>&amp;\nz\n/"},
             {"<a xmlns='urn:x'><b Ccy=\"U&#x53;D\" x:Ccy='EUR' xmlns:x='urn:z'/></a>", "<a><b Ccy=USD>//"},
             {"<a xmlns='urn:x'><b ccy='USD'/></a >", "<a><b>//"},
             {"<!-- before --><?pi?><a xmlns='urn:x'/><!-- after -->", "<a>/"},
             {"<a xmlns='urn:x'>&#xFFFD;</a>", "<a>\xEF\xBF\xBD/"},
             {"<a xmlns='urn:x' xmlns:p='urn:y'><b xmlns:p='urn:x'><p:c/></b><p:d/></a>", "<a><b><c>//<?d>//"},
             {"<a xmlns='urn:x'><b xmlns='urn:y'><c xmlns=''/></b><d/></a>", "<a><?b><?c>//<d>//"},
         }) {
        EXPECT_EQ(walked(c.xml), c.told) << c.xml;
    }
}

// Anything a conforming XML reader would refuse, and a DOCTYPE, is refused
// with the first fault and its line.
TEST(XmlReader, FaultsAreRefusedWithTheirLine) {
    // The fault text holds the line and the reason, so a change of wording in the reader shows up
    // here and in the converter tests, which quote the same reasons inside a longer message.
    struct Case {
        std::string xml, fault;
    };
    // Shared by two cases. The second puts "]>" inside a processing instruction in the internal
    // subset, where a scan for the end of the DOCTYPE would stop too early; refusing at the
    // opening avoids finding the end at all.
    const std::string doctype = "a DOCTYPE or other declaration, which a payment message does not carry";
    for (const Case& c : std::vector<Case>{
             {"<!DOCTYPE a><a/>", "line 1: " + doctype},
             {"<?xml version=\"1.0\"?>\n<!DOCTYPE a [<?pi ]>?>]>\n<a/>", "line 2: " + doctype},
             {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
              "line 1: the declared encoding is not UTF-8 or UTF-16"},
             {"<?xml version=\"1.1\"?><a/>", "line 1: only XML version 1.0 is read"},
             {" <?xml version=\"1.0\"?><a/>", "line 1: the XML declaration is malformed or not at the very start"},
             {"<a note=\"<\"><b/></a>", "line 1: \"<\" inside an attribute value"},
             {"<a><b x=/></b></a>", "line 1: a malformed attribute (each needs a name, \"=\" and a quoted value)"},
             {"<a Ccy='USD' Ccy='EUR'/>", "line 1: an attribute given twice in one tag"},
             {"<a xmlns:p='u' xmlns:q='u' p:c='1' q:c='2'/>", "line 1: an attribute given twice in one tag"},
             {"<a x:Ccy='USD'/>", "line 1: a namespace prefix that is not declared"},
             {"<p:a/>", "line 1: a namespace prefix that is not declared"},
             {"<a xmlns:p=''/>", "line 1: a namespace declaration that XML does not allow"},
             {"<a>&nbsp;</a>",
              "line 1: a reference other than &lt; &gt; &amp; &quot; &apos; or a character "
              "reference to an allowed character"},
             {"<a>&#0;</a>",
              "line 1: a reference other than &lt; &gt; &amp; &quot; &apos; or a character "
              "reference to an allowed character"},
             {"<a>\n<b>\n</a></b>", "line 3: a closing tag that does not match the element it closes"},
             {"<a><b></b>", "line 1: the text ends before every element is closed"},
             {"<a/><b/>", "line 1: text outside the root element"},
             {"x<a/>", "line 1: text outside the root element"},
             {"", "line 1: no root element"},
             {"<a>]]></a>", "line 1: \"]]>\" in character data"},
             {"<a><!-- a -- b --></a>", "line 1: a malformed comment"},
             {"<a><?xml version='1.0'?></a>", "line 1: the XML declaration is malformed or not at the very start"},
             {"<a>\x01</a>", "line 1: a character that XML does not allow"},
             {"<a b='1'c='2'/>", "line 1: a malformed tag"},
             {"<a:b:c xmlns:a='u'/>", "line 1: a malformed tag"},
             {"<\xC3\xA9/>", "line 1: text outside the root element"},
             {"<a>\n0210\xFF"
              "00021</a>",
              "line 2: bytes that are not valid UTF-8 or UTF-16 (read as U+FFFD)"},
             {"<a>\n<b note='\xC3'/></a>", "line 2: bytes that are not valid UTF-8 or UTF-16 (read as U+FFFD)"},
             {"<a>\n<!-- \xED\xA0\x80 --></a>", "line 2: bytes that are not valid UTF-8 or UTF-16 (read as U+FFFD)"},
         }) {
        // The whole string is compared, so an input that is accepted by mistake fails too: it
        // would yield told events instead of a "line N:" text.
        EXPECT_EQ(walked(c.xml), c.fault) << c.xml;
    }
}

#ifdef QUILLMERE_TEST_EXPAT
// Whether libexpat, with namespaces, reads `xml` as well-formed.
bool expatAccepts(const std::string& xml) {
    // The namespace-aware parser is needed because undeclared prefixes and attributes that collide
    // through two prefixes are faults only with namespaces on. The second argument is the
    // separator expat puts between URI and local name; no handlers are set, so it affects nothing
    // here.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    // The last argument marks the buffer as final. Without it, an empty text or an unclosed
    // element would count as input still to come and not as an error.
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    // The verdict is stored before the parser is freed, so one exit releases it for both outcomes.
    XML_ParserFree(parser);
    return ok;
}

// The fixed documents through a conforming reader: what the core reads as
// well-formed, expat does too, and what it refuses as malformed (DOCTYPEs,
// other encodings and very deep nesting aside, which the core refuses by
// choice), expat refuses as well.
TEST(XmlReader, AgreesWithExpat) {
    // These lists are separate copies of the documents, so a case added to the tables above is
    // compared with expat only when it is added here as well.
    const std::vector<std::string> wellFormed{
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a xmlns=\"urn:x\">t</a>\n",
        "<p:a xmlns:p=\"urn:x\"><b xmlns=\"urn:x\"/><q:c xmlns:q=\"urn:y\"/></p:a>",
        "<a xmlns='urn:x'>1 &lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F600;</a>",
        "<a xmlns='urn:x'>x<!-- c -->y<?pi z?><![CDATA[<b>&amp;]]>\r\nz\r</a>",
        "<a xmlns='urn:x'><b Ccy=\"U&#x53;D\" x:Ccy='EUR' xmlns:x='urn:z'/></a>",
        "<a note=\"/>\"><b/></a>",
        "<!-- before --><?pi?><a xmlns='urn:x'/><!-- after -->",
    };
    for (const std::string& xml : wellFormed) {
        // A told document begins with "<" and a fault with "line ", so the first five characters
        // tell the two apart without repeating the expected events.
        EXPECT_EQ(walked(xml).substr(0, 5) == "line ", false) << xml;
        EXPECT_TRUE(expatAccepts(xml)) << xml;
    }
    // DOCTYPE and encoding cases are absent because expat may accept what the core refuses by
    // choice; listing one here would make the second check fail.
    const std::vector<std::string> malformed{
        "<a note=\"<\"><b/></a>",
        "<a><b x=/></b></a>",
        "<a Ccy='USD' Ccy='EUR'/>",
        "<a xmlns:p='u' xmlns:q='u' p:c='1' q:c='2'/>",
        "<a x:Ccy='USD'/>",
        "<p:a/>",
        "<a xmlns:p=''/>",
        "<a>&nbsp;</a>",
        "<a>&#0;</a>",
        "<a>\n<b>\n</a></b>",
        "<a><b></b>",
        "<a/><b/>",
        "x<a/>",
        "",
        "<a>]]></a>",
        "<a><!-- a -- b --></a>",
        "<a><?xml version='1.0'?></a>",
        "<a>\x01</a>",
        "<a b='1'c='2'/>",
        " <?xml version=\"1.0\"?><a/>",
        "<a>0210\xFF"
        "00021</a>",
        "<a><b note='\xC3'/></a>",
    };
    for (const std::string& xml : malformed) {
        // Only the refusal is compared, not the reason or the line, because expat words and places
        // its errors in its own way.
        EXPECT_EQ(walked(xml).substr(0, 5), "line ") << xml;
        EXPECT_FALSE(expatAccepts(xml)) << xml;
    }
}
#endif

// The reader holds only the open elements: hostile shapes end in one pass.
TEST(XmlReader, HostileShapesScanOnce) {
    // 300 opens pass the limit of 256, and none is ever closed. The nesting fault must come first,
    // ahead of the one for unclosed elements at the end of the text.
    std::string deep;
    for (size_t i = 0; i < 300; ++i) deep += "<a>";
    EXPECT_EQ(walked(deep), "line 1: elements nested more than 256 deep");
    // Comparing every pair among 200,000 names would take about 2 * 10^10 steps, so this case ends
    // in reasonable time only if the duplicate check is faster than that. The repeated a7 comes
    // last, after all the distinct names.
    std::string attrs = "<a";
    for (size_t i = 0; i < 200000; ++i) attrs += " a" + std::to_string(i) + "='1'";
    EXPECT_EQ(walked(attrs + " a7='2'/>"), "line 1: an attribute given twice in one tag");
    // Each text repeats an opening that is never properly ended. A reader that searched to the end
    // of the text for the terminator, gave up and tried again at the next opening would scan
    // millions of characters 500,000 times.
    for (const std::string open : {"<!--", "<?x", "<![CDATA[", "<a x='"}) {
        std::string unended = "<a>";
        for (size_t i = 0; i < 500000; ++i) unended += open;
        EXPECT_NE(walked(unended).substr(0, 5), "<a>") << open;
    }
    // Many prefixes declared at the root, then many elements that look one up.
    std::string prefixes = "<a xmlns='urn:x'";
    // With 100,000 prefixes in scope, a lookup that walked the whole list for each of the 300,000
    // p0:b elements would take up to 3 * 10^10 steps.
    for (size_t i = 0; i < 100000; ++i) prefixes += " xmlns:p" + std::to_string(i) + "='urn:y'";
    prefixes += ">";
    for (size_t i = 0; i < 300000; ++i) prefixes += "<p0:b/><c/>";
    const std::string told = walked(prefixes + "</a>");
    // The root's "<a>" is 3 characters, each pair "<?b>/<c>/" is 9 and the root's end is 1,
    // together 2,700,004. Checking the length and the tail avoids building the expected text.
    EXPECT_EQ(told.size(), 3 + 300000 * 9 + 1);
    EXPECT_EQ(told.substr(told.size() - 10), "<?b>/<c>//");
}

// ---- Writer -------------------------------------------------------------------------

constexpr int64_t kNow = 1796000000;  // 2026-11-30T00:53:20Z

// Runs records through the analyzer and the writer at the fixed time kNow, so the output is the
// same on each run. The default name "pay.ach" is where the MsgId "pay" in the expectations comes
// from.
std::string exported(const std::vector<std::string>& records, const std::string& fileName = "pay.ach",
                     bool mask = false) {
    const AnalysisResult r = fixture::analyze(records);
    Pain001Options o{u(fileName), mask};
    const std::u16string xml = achToPain001(r, o, kNow);
    // Each test that exports through this helper also checks that the length worked out beforehand
    // is the length written. Both are counted in UTF-16 units, so the comparison has to come
    // before the conversion to UTF-8.
    EXPECT_EQ(xml.size(), pain001Length(r, o));
    return utf8(xml);
}

// The same document with accounts written whole.
std::string full(const std::vector<std::string>& records) { return exported(records, "pay.ach", false); }

std::string between(const std::string& xml, const std::string& open, const std::string& close, size_t nth = 0) {
    size_t at = 0;
    for (size_t i = 0;; ++i) {
        at = xml.find(open, at);
        if (at == std::string::npos) return "<none>";
        // Stepping past the match makes the next search start behind it; otherwise the same
        // occurrence would be found again for each i.
        at += open.size();
        if (i == nth) break;
    }
    return xml.substr(at, xml.find(close, at) - at);
}

TEST(Pain001Write, WholeLayoutOfOneEntry) {
    using namespace fixture;
    // One savings credit with one addenda. Code 32 becomes SVGS, 0000245075 cents becomes 2450.75
    // and the addenda text becomes Ustrd. The control records count 2, the entry plus its addenda,
    // and their hash 0002100002 is the routing number without its check digit.
    const std::vector<std::string> file{
        fileHeader(),
        batchHeader(),
        entry("32", "021000021", "000123456789", "0000245075", "021000020000001", "1"),
        addenda05("INV 1", "0001", "0000001"),
        batchControl("220", "000002", "0002100002", "000000000000", "000000245075"),
        fileControl("000001", "000001", "00000002", "0002100002", "000000000000", "000000245075"),
    };
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">\n"
        "    <CstmrCdtTrfInitn>\n"
        "        <GrpHdr>\n"
        "            <MsgId>pay</MsgId>\n"
        "            <CreDtTm>2026-11-30T00:53:20Z</CreDtTm>\n"
        "            <NbOfTxs>1</NbOfTxs>\n"
        "            <CtrlSum>2450.75</CtrlSum>\n"
        "            <InitgPty>\n"
        "                <Id><OrgId><Othr><Id>1234567890</Id></Othr></OrgId></Id>\n"
        "            </InitgPty>\n"
        "        </GrpHdr>\n"
        "        <PmtInf>\n"
        "            <PmtInfId>BATCH-0000001</PmtInfId>\n"
        "            <PmtMtd>TRF</PmtMtd>\n"
        "            <PmtTpInf>\n"
        "                <LclInstrm><Cd>PPD</Cd></LclInstrm>\n"
        "                <CtgyPurp><Prtry>PAYROLL</Prtry></CtgyPurp>\n"
        "            </PmtTpInf>\n"
        "            <ReqdExctnDt>2026-12-01</ReqdExctnDt>\n"
        "            <Dbtr>\n"
        "                <Nm>ACME WIDGETS INC</Nm>\n"
        "                <Id><OrgId><Othr><Id>1234567890</Id></Othr></OrgId></Id>\n"
        "            </Dbtr>\n"
        "            <DbtrAgt>\n"
        "                <FinInstnId>\n"
        "                    <ClrSysMmbId>\n"
        "                        <ClrSysId><Cd>USABA</Cd></ClrSysId>\n"
        "                        <MmbId>021000021</MmbId>\n"
        "                    </ClrSysMmbId>\n"
        "                </FinInstnId>\n"
        "            </DbtrAgt>\n"
        "            <CdtTrfTxInf>\n"
        "                <PmtId>\n"
        "                    <EndToEndId>EMP0001</EndToEndId>\n"
        "                </PmtId>\n"
        "                <Amt>\n"
        "                    <InstdAmt Ccy=\"USD\">2450.75</InstdAmt>\n"
        "                </Amt>\n"
        "                <CdtrAgt>\n"
        "                    <FinInstnId>\n"
        "                        <ClrSysMmbId>\n"
        "                            <ClrSysId><Cd>USABA</Cd></ClrSysId>\n"
        "                            <MmbId>021000021</MmbId>\n"
        "                        </ClrSysMmbId>\n"
        "                    </FinInstnId>\n"
        "                </CdtrAgt>\n"
        "                <Cdtr>\n"
        "                    <Nm>ALICE JOHNSON</Nm>\n"
        "                </Cdtr>\n"
        "                <CdtrAcct>\n"
        "                    <Id><Othr><Id>000123456789</Id></Othr></Id>\n"
        "                    <Tp><Cd>SVGS</Cd></Tp>\n"
        "                </CdtrAcct>\n"
        "                <RmtInf><Ustrd>INV 1</Ustrd></RmtInf>\n"
        "            </CdtTrfTxInf>\n"
        "        </PmtInf>\n"
        "    </CstmrCdtTrfInitn>\n"
        "</Document>\n";
    // The comparison covers the document byte for byte, so indentation, line breaks and element
    // order are fixed as well as values. Any change of layout in the writer has to be made in this
    // text too.
    EXPECT_EQ(exported(file), expected);
}

TEST(Pain001Write, EmptyFileAndBatchWithoutCreditsKeepTheBlocksPlaceLine) {
    // With no records at all there is no file header to take an identifier from, so 1234567890
    // below is the writer's own fallback.
    const std::string none = exported({});
    // The empty line between GrpHdr and the closing tag stands where the payment blocks would go;
    // it stays even when there are none.
    EXPECT_NE(none.find("        </GrpHdr>\n\n    </CstmrCdtTrfInitn>\n"), std::string::npos) << none;
    EXPECT_EQ(between(none, "<NbOfTxs>", "<"), "0");
    EXPECT_EQ(between(none, "<CtrlSum>", "<"), "0.00");
    EXPECT_EQ(between(none, "<MsgId>", "<"), "pay");
    EXPECT_EQ(between(none, "<InitgPty>\n                <Id><OrgId><Othr><Id>", "<"), "1234567890");
    using namespace fixture;
    // A block holds at least one credit transfer: a batch without a credit to write has none.
    for (const std::vector<std::string>& file : std::vector<std::vector<std::string>>{
             {fileHeader(), batchHeader(), batchControl("220", "000000", "0000000000", "000000000000", "000000000000")},
             {fileHeader(), batchHeader("225"), entry("27", "021000021", "1", "0000000100", "021000020000001")},
         }) {
        // The first file has a batch without entries, the second a batch holding just a debit
        // (code 27). Both give the same empty place as a file without batches, and not an empty
        // PmtInf.
        const std::string xml = exported(file);
        EXPECT_EQ(xml.find("<PmtInf>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("        </GrpHdr>\n\n    </CstmrCdtTrfInitn>\n"), std::string::npos) << xml;
    }
}

// Only the ".ach" ending is dropped, so "a.b.ach" keeps "a.b". A name with nothing left falls back
// to a fixed identifier, and a longer one is cut to 35 characters, the most a MsgId may hold in
// ISO 20022.
TEST(Pain001Write, MessageIdFromTheFileName) {
    struct Case {
        std::string fileName, msgId;
    };
    for (const Case& c : std::vector<Case>{
             {"payroll.ach", "payroll"},
             {".ach", "ACH-QUILLMERE"},
             {"", "ACH-QUILLMERE"},
             {"a&b.ach", "a&amp;b"},
             {"a.b.ach", "a.b"},
             {"name.", "name."},
             {std::string(40, 'x') + ".ach", std::string(35, 'x')},
         }) {
        // The closing text is the whole "</MsgId>", and the expected value is in escaped form:
        // "a&b.ach" must appear as "a&amp;b".
        EXPECT_EQ(between(exported(fixture::cleanFile(), c.fileName), "<MsgId>", "</MsgId>"), c.msgId) << c.fileName;
    }
}

// A balanced payroll: the offset debit, the prenote, a zero-dollar entry, a
// return and an unreadable amount are left out; the group header counts and
// sums only the credits written.
TEST(Pain001Write, OnlyCreditsToTheReceiverAreWritten) {
    using namespace fixture;
    // Of nine entries the first three are written: 10.00 + 2.50 + 3.00 = 15.50. The six left out
    // are the debit (27), the prenote (23), the zero-dollar 24, the return (21), the 22 with
    // amount zero and the 22 whose amount holds letters.
    std::vector<std::string> file{
        fileHeader(),
        batchHeader("200"),
        entry("22", "021000021", "123456789", "0000001000", "021000020000001"),
        entry("32", "111000614", "1234", "0000000250", "021000020000002", "0", "A&B <CO>"),
        put(entry("22", "021000021", "55", "0000000300", "               "), 40, std::string(15, ' ')),
        entry("27", "021000021", "999888777", "0000001550", "021000020000004", "0", "ACME OPERATING"),
        entry("23", "021000021", "44", "0000000000", "021000020000005"),
        entry("24", "021000021", "44", "0000000000", "021000020000006"),
        entry("21", "021000021", "44", "0000000700", "021000020000007"),
        entry("22", "021000021", "44", "0000000000", "021000020000008"),
        entry("22", "021000021", "44", "00000020XX", "021000020000009"),
        batchControl("200", "000009", "0000000000", "000000001550", "000000001550"),
        fileControl("000001", "000001", "00000009", "0000000000", "000000001550", "000000001550"),
    };
    // Masking is turned on here to see its effect on long and short account numbers in the same
    // document.
    const std::string xml = exported(file, "pay.ach", true);
    EXPECT_EQ(between(xml, "<NbOfTxs>", "<"), "3");
    EXPECT_EQ(between(xml, "<CtrlSum>", "<"), "15.50");
    const std::vector<std::string> amounts{"10.00", "2.50", "3.00", "<none>"};
    const std::vector<std::string> types{"CACC", "SVGS", "CACC"};
    // Masking keeps the last four characters and replaces each one before them with a star:
    // 123456789 becomes *****6789. Numbers of four characters or fewer stay as they are, since
    // nothing comes before the last four.
    const std::vector<std::string> accounts{"*****6789", "1234", "55"};
    // The third entry has blanks in its identification columns, so its id is built from its place:
    // batch 1, entry 3 gives TX-1-3.
    const std::vector<std::string> ids{"EMP0001", "EMP0001", "TX-1-3"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(between(xml, "<Tp><Cd>", "<", i), types[i]) << i;
        // "<Id><Othr><Id>" matches creditor accounts only. The identifiers of the debtor and the
        // initiating party have OrgId between Id and Othr, so they do not shift the index.
        EXPECT_EQ(between(xml, "<Id><Othr><Id>", "<", i), accounts[i]) << i;
        EXPECT_EQ(between(xml, "<EndToEndId>", "<", i), ids[i]) << i;
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(between(xml, "<InstdAmt Ccy=\"USD\">", "<", i), amounts[i]) << i;
    EXPECT_EQ(xml.find("ACME OPERATING"), std::string::npos);
    // The second creditor, index 1, has markup characters in the name, which must come out
    // escaped.
    EXPECT_EQ(between(xml, "<Cdtr>\n                    <Nm>", "<", 1), "A&amp;B &lt;CO&gt;");
    EXPECT_EQ(between(full(file), "<Id><Othr><Id>", "<", 0), "123456789");

    // The note shown to the user is built from a separate count over the same analysis, so this
    // part checks that the count agrees with what the writer did: 3 written and 6 left out.
    const AnalysisResult r = fixture::analyze(file);
    const Pain001Coverage c = pain001Coverage(r);
    EXPECT_EQ(c.written, 3);
    EXPECT_EQ(c.leftOut(), 6);
    // The kinds are listed in a fixed order, and each has its own plural: "1 debit" but "2
    // zero-dollar entries". The 24 entry and the 22 with amount zero count as the same kind.
    EXPECT_EQ(utf8(pain001ExportNote(c, false)),
              "Left out 6 of 9 entries (1 debit, 1 prenote, 2 zero-dollar entries, 1 return or notification of change, "
              "1 entry with an unknown code or amount): a pain.001 credit transfer only pays money to its receiver.");
}

TEST(Pain001Write, ExportNote) {
    // Fields not named in the initializers are zero, and kinds with a count of zero are not
    // mentioned in the note.
    struct Case {
        Pain001Coverage coverage;
        bool mask;
        std::string note;
    };
    const std::string masked = "Accounts are masked; to write them whole, turn off \"Mask accounts\" and export again.";
    // The total in the note is written plus left out: 2 + 1,234 = 1,236 of 1,237. Numbers get
    // thousands separators, a total of one takes the singular, and with nothing left out and no
    // masking the note is empty. When both sentences apply, the masking one follows after a blank.
    for (const Case& c : std::vector<Case>{
             {{.written = 5}, false, ""},
             {{.written = 5}, true, masked},
             {{.written = 0, .debits = 1},
              false,
              "Left out 1 of 1 entry (1 debit): a pain.001 credit transfer only pays money to its receiver."},
             {{.written = 1, .debits = 2, .prenotes = 1234},
              true,
              "Left out 1,236 of 1,237 entries (2 debits, 1,234 prenotes): a pain.001 credit transfer only pays money "
              "to its receiver. " +
                  masked},
         }) {
        EXPECT_EQ(utf8(pain001ExportNote(c.coverage, c.mask)), c.note);
    }
}

// Characters XML 1.0 forbids, in the file's values or its name, are written
// as blanks, so that the document stays well-formed.
TEST(Pain001Write, ForbiddenCharactersBecomeBlanks) {
    using namespace fixture;
    // The lower-case x marks the five places to overwrite. The characters are set on the joined
    // UTF-16 text because one of them, a lone surrogate, has no valid UTF-8 form and could not be
    // carried by the record strings.
    std::u16string text = join({fileHeader(), batchHeader(),
                                entry("22", "021000021", "1", "0000000100", "021000020000001", "0", "AxBxCxDxExF")});
    const size_t name = text.find(u"AxBxCxDxExF");
    const std::u16string forbidden{0x0001, 0x000B, 0xFFFF, 0xD800, 0x001F};
    // The marks stand at every second position after the A, so index i lands at offsets 1, 3, 5, 7
    // and 9 from the start of the name.
    for (size_t i = 0; i < forbidden.size(); ++i) text[name + 1 + 2 * i] = forbidden[i];
    const AnalysisResult r = analyzeAch(text, kToday);
    // The name mixes two forbidden characters with an emoji. The emoji is a surrogate pair and
    // must survive whole, so the writer has to tell a proper pair from a lone half.
    const Pain001Options o{std::u16string(u"pay\u000C\uFFFE\U0001F600.ach"), false};
    const std::u16string xml = achToPain001(r, o, kNow);
    // Each forbidden unit is replaced by one blank, so the length worked out beforehand must still
    // match.
    EXPECT_EQ(xml.size(), pain001Length(r, o));
    // Index 1 is the creditor; the first Nm in the document is the debtor's company name.
    EXPECT_EQ(between(utf8(xml), "<Nm>", "<", 1), "A B C D E F");
    EXPECT_EQ(between(utf8(xml), "<MsgId>", "<"), "pay  \xF0\x9F\x98\x80");
    for (char16_t c : {u'\u0000', u'\u0001', u'\u000B', u'\u000C', u'\u001F', u'\uFFFE', u'\uFFFF'})
        EXPECT_EQ(xml.find(c), std::u16string::npos) << static_cast<int>(c);
    EXPECT_EQ(utf8(xmlEscape(std::u16string(u"a\u0008b\tc\nd\re") + char16_t{0xDC00})), "a b\tc\nd\re ");
}

TEST(Pain001Write, RemittanceJoinsType05Addenda) {
    using namespace fixture;
    const std::string e = entry("22", "021000021", "1", "0000000100", "021000020000001", "1");
    const auto rmt = [&](const std::vector<std::string>& addenda) {
        std::vector<std::string> file{fileHeader(), batchHeader(), e};
        file.insert(file.end(), addenda.begin(), addenda.end());
        return between(exported(file), "<RmtInf><Ustrd>", "</Ustrd>");
    };
    // Blank addenda add nothing and leading blanks are dropped before joining, so the three texts
    // give "INV 1 NET30" with a single blank between them.
    EXPECT_EQ(rmt({addenda05("INV 1", "0001", "0000001"), addenda05("", "0002", "0000001"),
                   addenda05("  NET30", "0003", "0000001")}),
              "INV 1 NET30");
    // Types 99 and 98 mark returns and notifications of change, not remittance text. With 91
    // blanks after the three digits each record has the full 94 columns.
    EXPECT_EQ(rmt({"799" + std::string(91, ' '), "798" + std::string(91, ' ')}), "<none>");
    EXPECT_EQ(rmt({addenda05("A<B", "0001", "0000001")}), "A&lt;B");
}

TEST(Pain001Write, BlockFallBacks) {
    using namespace fixture;
    const std::string entry1 = entry("22", "021000021", "1", "0000000100", "021000020000001");
    // Each case overwrites one or two header fields, by 1-based column, and names the single
    // element that should show the effect.
    struct Case {
        std::string name, header, batch, element, value;
    };
    const std::string h = fileHeader();
    const std::string b = batchHeader();
    // The debtor's bank number comes from the batch's eight-digit ODFI plus a computed check
    // digit: 12100024 weighted 3, 7, 1 sums to 52, so the ninth digit is 8, even though the file's
    // destination differs. A date that is not six digits gives the day of kNow, but 261399 has the
    // right form and is passed on as 2026-13-99.
    for (const Case& c : std::vector<Case>{
             {"ten-digit destination", put(h, 4, "0210000210"), b, "<MmbId>", "021000021"},
             {"ten-digit destination, ODFI", put(h, 4, "1210000210"), put(b, 80, "12100024"), "<MmbId>", "121000248"},
             {"no usable ODFI", put(h, 4, "          "), put(b, 80, "1210002X"), "<MmbId>", "021000021"},
             {"punctuated destination", put(h, 4, "02-100-0021"), b, "<MmbId>", "021000021"},
             {"blank batch number", h, put(b, 88, "       "), "<PmtInfId>", "BATCH-1"},
             {"blank SEC", h, put(b, 51, "   "), "<LclInstrm><Cd>", "PPD"},
             {"blank description", h, put(b, 54, std::string(10, ' ')), "<CtgyPurp><Prtry>", "PAYMENT"},
             {"no valid date", h, put(b, 70, "26-12-"), "<ReqdExctnDt>", "2026-11-30"},
             {"impossible date kept", h, put(b, 70, "261399"), "<ReqdExctnDt>", "2026-13-99"},
             {"blank origin", put(h, 14, "          "), put(b, 41, "CO1       "),
              "<InitgPty>\n                <Id><OrgId><Othr><Id>", "CO1"},
         }) {
        EXPECT_EQ(between(exported({c.header, c.batch, entry1}), c.element, "<"), c.value) << c.name;
    }
}

TEST(Pain001Write, PartsJoinToTheWholeDocument) {
    using namespace fixture;
    const std::string e1 = entry("22", "021000021", "1", "0000000100", "021000020000001");
    const std::string e2 = entry("32", "111000614", "2", "0000000200", "021000020000002");
    const std::string debit = entry("27", "111000614", "3", "0000000300", "021000020000003");
    // The third file puts a batch with only debits between batches with credits, and debits at the
    // start and in the middle of others. A cursor that stops among skipped entries must neither
    // repeat nor lose a transaction when it goes on.
    const std::vector<std::vector<std::string>> files{
        {},
        {fileHeader(), batchHeader()},
        {fileHeader(), batchHeader(), e1, debit, e2, batchHeader("220", "PPD", "0000002"),
         batchHeader("225", "CCD", "0000003"), debit, debit, batchHeader("220", "CCD", "0000004"), debit, e1,
         addenda05("X", "0001", "0000001"), e2},
    };
    for (const auto& file : files) {
        const AnalysisResult r = fixture::analyze(file);
        const Pain001Options o{u"p.ach", true};
        // The document written in one go is the reference, so this test checks only that splitting
        // changes nothing, with masking on.
        const std::string whole = utf8(achToPain001(r, o, kNow));
        // The size is a target and not a strict limit: with 0 or 1 the document must still be
        // complete within 100 parts, so a part may exceed it and each call must move on.
        for (const size_t size : {0u, 1u, 700u, 2000u, 100000u}) {
            // The cursor carries the position from one call to the next, so each size needs a
            // fresh one, and the analysis, options and time must stay the same across the calls.
            Pain001Cursor at;
            std::string joined;
            size_t parts = 0;
            // The cap of 100 parts turns a cursor that stands still into a failed comparison
            // instead of an endless loop.
            for (bool done = false; !done && parts < 100; ++parts) {
                ExportPart part = achToPain001Part(r, o, kNow, at, size);
                joined.append(part.bytes.data(), part.bytes.size());
                done = part.done;
            }
            EXPECT_EQ(joined, whole) << file.size() << " records, parts of " << size << " bytes";
        }
    }
}

// ---- Reader -------------------------------------------------------------------------

namespace doc {

// One transaction; empty parts are left out.
inline std::string tx(const std::string& name, const std::string& routing, const std::string& account,
                      const std::string& amount, const std::string& type = "CACC", const std::string& id = "",
                      const std::string& ustrd = "", const std::string& currency = "USD") {
    // The arguments are pasted in unescaped, on purpose for many callers: a currency of EUR"
    // ccy="USD closes the attribute early and adds a second one, and a name may hold a comment or
    // a CDATA section. Plain text with "&" or "<" has to be escaped by the caller.
    std::string s = "<CdtTrfTxInf>";
    if (!id.empty()) s += "<PmtId><EndToEndId>" + id + "</EndToEndId></PmtId>";
    // An empty currency leaves out the Ccy attribute altogether, which is a different case from an
    // attribute with an empty value.
    s += "<Amt><InstdAmt" + (currency.empty() ? "" : " Ccy=\"" + currency + "\"") + ">" + amount + "</InstdAmt></Amt>";
    s += "<CdtrAgt><FinInstnId><ClrSysMmbId><ClrSysId><Cd>USABA</Cd></ClrSysId><MmbId>" + routing +
         "</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt>";
    if (!name.empty()) s += "<Cdtr><Nm>" + name + "</Nm></Cdtr>";
    // Unlike the optional parts, the account and the routing number are written even when empty,
    // so a test can offer a blank one.
    s += "<CdtrAcct><Id><Othr><Id>" + account + "</Id></Othr></Id>";
    if (!type.empty()) s += "<Tp><Cd>" + type + "</Cd></Tp>";
    s += "</CdtrAcct>";
    if (!ustrd.empty()) s += "<RmtInf><Ustrd>" + ustrd + "</Ustrd></RmtInf>";
    // The closing tag comes last and is 14 characters long. Tests that add elements to a finished
    // transaction cut exactly those 14 and then write the tag again, so nothing may follow it
    // here.
    return s + "</CdtTrfTxInf>";
}

// The ordinary transaction of $10.00. Expected sums below build on it, such as 12.50 for this one
// plus a transaction of 2.50.
inline const std::string kTx = tx("ANN LEE", "021000021", "12345", "10.00");

// The defaults make a block that converts without errors or warnings, so a test names only the
// field it changes and any message then comes from that change.
struct Block {
    std::string sec = "PPD", desc = "PAYROLL", date = "2026-12-01", company = "ACME", companyId = "9876543210",
                agent = "021000021";
    std::string txs = kTx;
};

inline std::string block(const Block& b) {
    std::string s = "<PmtInf><PmtInfId>B1</PmtInfId><PmtMtd>TRF</PmtMtd><PmtTpInf>";
    s += "<LclInstrm><Cd>" + b.sec + "</Cd></LclInstrm><CtgyPurp><Prtry>" + b.desc + "</Prtry></CtgyPurp>";
    s += "</PmtTpInf><ReqdExctnDt>" + b.date + "</ReqdExctnDt><Dbtr>";
    // Only the company name vanishes when empty; the other fields leave an empty element, so the
    // reader's fallback must treat an empty value like a missing one.
    if (!b.company.empty()) s += "<Nm>" + b.company + "</Nm>";
    s += "<Id><OrgId><Othr><Id>" + b.companyId + "</Id></Othr></OrgId></Id></Dbtr>";
    s += "<DbtrAgt><FinInstnId><ClrSysMmbId><MmbId>" + b.agent + "</MmbId></ClrSysMmbId></FinInstnId></DbtrAgt>";
    return s + b.txs + "</PmtInf>";
}

inline std::string document(const std::string& blocks, const std::string& initiator = "1112223334",
                            const std::string& totals = "") {
    // The XML declaration is exactly 21 characters, which one test cuts off to put another in its
    // place. The default initiator differs from the block's company id, so a test can see which of
    // the two was used.
    return "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">"
           "<CstmrCdtTrfInitn><GrpHdr><MsgId>M</MsgId>" +
           totals + "<InitgPty><Id><OrgId><Othr><Id>" + initiator + "</Id></Othr></OrgId></Id></InitgPty></GrpHdr>" +
           blocks + "</CstmrCdtTrfInitn></Document>";
}

// The group header's declared count and sum, each left out when empty.
inline std::string totals(const std::string& count, const std::string& sum) {
    return (count.empty() ? "" : "<NbOfTxs>" + count + "</NbOfTxs>") +
           (sum.empty() ? "" : "<CtrlSum>" + sum + "</CtrlSum>");
}

}  // namespace doc

// The fixed local time of conversion. It appears in the file header as 261127 and 0915, and its
// date replaces an execution date that is missing or does not read.
const LocalMoment kMoment{{2026, 11, 27}, 9, 15};

ConversionResult read(const std::string& xml) { return pain001ToAch(u(xml), kMoment); }

std::vector<std::string> records(const ConversionResult& r) { return fixture::crlfRecords(r.text.str()); }

std::vector<std::string> strings(const std::vector<std::u16string>& v) {
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(utf8(s));
    return out;
}

std::vector<std::string> strings(const MessageList& list) { return strings(list.texts()); }

// Columns `first`..`last` (1-based) of the first record of `kind` (the `nth` one).
std::string col(const ConversionResult& r, char kind, int first, int last, size_t nth = 0) {
    for (const std::string& rec : records(r)) {
        if (rec[0] != kind) continue;
        // The count goes down only on records of the wanted kind, so nth = 1 means the second of
        // that kind wherever it stands. Columns 1 to 33 become substr(0, 33).
        if (nth-- == 0) return rec.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
    }
    return "<none>";
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(Pain001Read, OneBlockBecomesOneBatch) {
    // The first transaction fills every optional part, the second has no name, id or remittance,
    // so one document shows both the values and their defaults.
    const ConversionResult r = read(
        doc::document(doc::block({.txs = doc::tx("Ann Lee", "021000021", "12345", "1000.50", "SVGS", "E2E-1", "INV 7") +
                                         doc::tx("", "111000614", "999", "2")})));
    EXPECT_EQ(strings(r.errors), std::vector<std::string>{});
    EXPECT_EQ(strings(r.warnings), std::vector<std::string>{});
    EXPECT_EQ(r.meta.batches, 1);
    EXPECT_EQ(r.meta.entries, 2);
    const auto recs = records(r);
    // File header, batch header, entry, addenda, entry and two control records make 7 lines, and
    // the file is filled up to a multiple of ten.
    ASSERT_EQ(recs.size(), 10u);
    // After "101" come the destination with its leading blank, the block's company id as origin,
    // and the date and time of kMoment. The group header's initiator is not used, since the block
    // has an id of its own.
    EXPECT_EQ(recs[0].substr(0, 33), "101 02100002198765432102611270915");
    EXPECT_EQ(trimmed(recs[0].substr(40, 46)), "ACME                   ACME");
    EXPECT_EQ(col(r, '5', 5, 20), "ACME            ");
    EXPECT_EQ(col(r, '5', 41, 75), "9876543210PPDPAYROLL         261201");
    // 1000.50 becomes 100050 cents, filled with zeros to ten digits, and SVGS gives code 32. The
    // account is padded with blanks to 17 columns.
    EXPECT_EQ(recs[2].substr(0, 39), "63202100002112345            0000100050");
    EXPECT_EQ(trimmed(recs[2].substr(39, 37)), "E2E-1          ANN LEE");
    EXPECT_EQ(recs[3].substr(0, 12), "705INV 7    ");
    EXPECT_EQ(col(r, '6', 1, 39, 1), "622111000614999              0000000200");
    // A missing creditor name is filled with a fixed word and raises no warning, as the empty list
    // above shows.
    EXPECT_EQ(trimmed(col(r, '6', 55, 76, 1)), "RECIPIENT");
}

// Elements are matched by their exact local name in the root's namespace:
// a declared prefix reads like none; another letter case, or an element of
// another namespace, is another element.
TEST(Pain001Read, NamespacesAndExactNames) {
    const std::string plain = doc::document(doc::block({}));
    std::string prefixed;
    // Puts a prefix into every tag: directly after "<" in an opening tag, after "</" in a closing
    // one, and not in the XML declaration. The tests on the neighbouring characters keep a slash
    // elsewhere untouched.
    for (size_t i = 0; i < plain.size(); ++i) {
        prefixed += plain[i];
        if (plain[i] == '<' && plain[i + 1] != '?') prefixed += plain[i + 1] == '/' ? "" : "ns_1:";
        if (plain[i] == '/' && plain[i - 1] == '<') prefixed += "ns_1:";
    }
    // The default declaration becomes one for the prefix. Without this step each element would use
    // an undeclared prefix and the document would be refused as malformed.
    prefixed.replace(prefixed.find("xmlns="), 6, "xmlns:ns_1=");
    EXPECT_EQ(utf8(read(prefixed).text.str()), utf8(read(plain).text.str()));
    EXPECT_FALSE(read(plain).text.empty());
    std::string lower = plain;
    // The namespace URI is in lower case already, so what changes for the reader is the element
    // names. The document stays well-formed, and the error is about the missing element, not about
    // XML. The cast avoids passing a negative char to tolower.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(strings(read(lower).errors),
              std::vector<std::string>{"Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn)."});
    const std::string foreign = doc::tx("ANN", "021000021", "", "1.00");
    // The transaction has an empty account of its own, then one in a foreign namespace (666) and
    // one in lower case (667). If either were taken for CdtrAcct the blank-account error would be
    // gone.
    const ConversionResult r = read(doc::document(doc::block(
        {.txs = foreign.substr(0, foreign.size() - 14) +
                "<o:CdtrAcct xmlns:o=\"urn:other\"><o:Id><o:Othr><o:Id>666</o:Id></o:Othr></o:Id></o:CdtrAcct>"
                "<cdtracct><Id><Othr><Id>667</Id></Othr></Id></cdtracct></CdtTrfTxInf>"})));
    EXPECT_EQ(strings(r.errors), std::vector<std::string>{"Batch 1: Transaction 1: Account number is blank."});
}

TEST(Pain001Read, BlockValuesAndTheirFallBacks) {
    struct Case {
        std::string name;
        doc::Block block;
        int first, last;
        std::string value;
        std::vector<std::string> warnings;
    };
    const doc::Block b;
    // Takes the change as a callable and applies it to a copy, so the shared default block stays
    // unaltered and the cases do not affect one another.
    const auto with = [&](auto change) {
        doc::Block c = b;
        change(c);
        return c;
    };
    // A missing value and a wrong one are treated differently: no date or no SEC code takes the
    // default silently, while "14/03/2025" or "xyz" takes it with a warning that quotes the text.
    // A date of the right form is not checked against the calendar, so 2026-02-31 goes through as
    // 260231.
    for (const Case& c : std::vector<Case>{
             {"date with time", with([](auto& x) { x.date = "2025-03-14T00:00:00"; }), 70, 75, "250314", {}},
             {"date in Dt", with([](auto& x) { x.date = "<Dt>2026-12-21</Dt>"; }), 70, 75, "261221", {}},
             {"date in DtTm",
              with([](auto& x) { x.date = " <DtTm>2026-12-22T10:30:00</DtTm> "; }),
              70,
              75,
              "261222",
              {}},
             {"other date form in Dt",
              with([](auto& x) { x.date = "<Dt>21/12/2026</Dt>"; }),
              70,
              75,
              "261127",
              {"Batch 1: ReqdExctnDt \"21/12/2026\" is not YYYY-MM-DD; defaulted to 261127."}},
             {"date beside a comment",
              with([](auto& x) { x.date = "<!-- <Dt>2020-01-01</Dt> -->2026-12-23"; }),
              70,
              75,
              "261223",
              {}},
             {"no date", with([](auto& x) { x.date = ""; }), 70, 75, "261127", {}},
             {"other date form",
              with([](auto& x) { x.date = "14/03/2025"; }),
              70,
              75,
              "261127",
              {"Batch 1: ReqdExctnDt \"14/03/2025\" is not YYYY-MM-DD; defaulted to 261127."}},
             {"impossible date kept", with([](auto& x) { x.date = "2026-02-31"; }), 70, 75, "260231", {}},
             {"lower-case SEC", with([](auto& x) { x.sec = "ccd"; }), 51, 53, "CCD", {}},
             {"unknown SEC",
              with([](auto& x) { x.sec = "xyz"; }),
              51,
              53,
              "PPD",
              {"Batch 1: \"xyz\" is not a standard 3-letter SEC code; defaulted to PPD."}},
             {"no SEC", with([](auto& x) { x.sec = ""; }), 51, 53, "PPD", {}},
             {"no description", with([](auto& x) { x.desc = ""; }), 54, 63, "PAYMENT   ", {}},
             {"long description", with([](auto& x) { x.desc = "salary run december"; }), 54, 63, "SALARY RUN", {}},
             {"no company name", with([](auto& x) { x.company = ""; }), 5, 20, "COMPANY         ", {}},
             {"folded company name",
              with([](auto& x) { x.company = "Müller &amp; Söhne GmbH x"; }),
              5,
              20,
              "MULLER & SOHNE G",
              {}},
             {"no company id", with([](auto& x) { x.companyId = ""; }), 41, 50, "1112223334", {}},
             {"punctuated routing", with([](auto& x) { x.agent = "121-000-248"; }), 80, 87, "12100024", {}},
             {"no routing",
              with([](auto& x) { x.agent = ""; }),
              80,
              87,
              "02100002",
              {"Batch 1: DbtrAgt MmbId is missing or not 9 digits; used placeholder 021000021."}},
         }) {
        const ConversionResult r = read(doc::document(doc::block(c.block)));
        // Each value is read from columns of the batch header. The bank number shows as eight
        // digits there, since the record holds it without the check digit: 121-000-248 gives
        // 12100024.
        EXPECT_EQ(col(r, '5', c.first, c.last), c.value) << c.name;
        EXPECT_EQ(strings(r.warnings), c.warnings) << c.name;
        EXPECT_EQ(strings(r.errors), std::vector<std::string>{}) << c.name;
    }
    // Together with the case "no company id" these lines fix the order of sources: the block's own
    // id, then the group header's initiator, then 1234567890.
    EXPECT_EQ(col(read(doc::document(doc::block(b), "")), '5', 41, 50), "9876543210");
    doc::Block noIds = b;
    noIds.companyId = "";
    EXPECT_EQ(col(read(doc::document(doc::block(noIds), "")), '5', 41, 50), "1234567890");
    doc::Block badCheck = b;
    // Nine digits with a wrong check digit: the sum weighted 3, 7, 1 is 31 and not a multiple of
    // ten. Such a number is an error and stops the block; the placeholder is only for one that is
    // missing or not nine digits long.
    badCheck.agent = "021000022";
    const ConversionResult bad = read(doc::document(doc::block(badCheck)));
    EXPECT_EQ(strings(bad.errors),
              std::vector<std::string>{
                  "Batch 1: Destination bank routing number must be a valid 9-digit ABA routing number."});
    EXPECT_TRUE(bad.warnings.empty());
    EXPECT_TRUE(bad.text.empty());
}

TEST(Pain001Read, TransactionCells) {
    struct Case {
        std::string name, tx;
        int first, last;
        std::string value;
    };
    // Any account type other than savings, in any letter case, gives code 22. Names are decoded,
    // folded to plain letters and put in upper case, in that order: "&#233;" becomes E, while
    // "&amp;" inside CDATA is not a reference and comes out as "&AMP;".
    for (const Case& c : std::vector<Case>{
             {"savings", doc::tx("A", "021000021", "1", "1", "SVGS"), 2, 3, "32"},
             {"savings, any case", doc::tx("A", "021000021", "1", "1", "svgs"), 2, 3, "32"},
             {"checking", doc::tx("A", "021000021", "1", "1", "CACC"), 2, 3, "22"},
             {"other type", doc::tx("A", "021000021", "1", "1", "LOAN"), 2, 3, "22"},
             {"no type", doc::tx("A", "021000021", "1", "1", ""), 2, 3, "22"},
             {"routing punctuation", doc::tx("A", "0210-0002-1", "1", "1"), 4, 12, "021000021"},
             {"long end-to-end id", doc::tx("A", "021000021", "1", "1", "", "ABCDEFGHIJKLMNOPQR"), 40, 54,
              "ABCDEFGHIJKLMNO"},
             {"entity in name", doc::tx("A &amp; B &lt;C&gt;", "021000021", "1", "1"), 55, 62, "A & B <C"},
             {"character reference", doc::tx("A &#233;&#x41;", "021000021", "1", "1"), 55, 58, "A EA"},
             {"comment in a name", doc::tx("Ann<!-- Mallory --> Lee", "021000021", "1", "1"), 55, 62, "ANN LEE "},
             {"CDATA name as written", doc::tx("<![CDATA[A &amp; B <C>]]>", "021000021", "1", "1"), 55, 66,
              "A &AMP; B <C"},
             {"amount in white space", doc::tx("A", "021000021", "1", " 7.5 "), 30, 39, "0000000750"},
         }) {
        const ConversionResult r = read(doc::document(doc::block({.txs = c.tx})));
        EXPECT_EQ(col(r, '6', c.first, c.last), c.value)
            << c.name << " " << utf8(r.errors.empty() ? u"" : r.errors.texts()[0]);
    }
}

TEST(Pain001Read, DocumentLevelErrors) {
    struct Case {
        std::string name, xml;
        std::vector<std::string> errors;
        int64_t batches, entries;
    };
    // The counts tell what was read, not what was converted: a block without transactions still
    // counts as a batch, and a bad transaction as an entry. The last case shows that the faults of
    // one transaction are told together, amount first, then routing number, then account.
    for (const Case& c : std::vector<Case>{
             {"no initiation",
              "<Document><PmtInf/></Document>",
              {"Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn)."},
              0,
              0},
             {"initiation not under Document",
              "<CstmrCdtTrfInitn><PmtInf>x</PmtInf></CstmrCdtTrfInitn>",
              {"Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn)."},
              0,
              0},
             {"no block", doc::document(""), {"No <PmtInf> payment batch blocks found in pain.001 XML."}, 0, 0},
             {"block without transactions",
              doc::document(doc::block({.txs = ""})),
              {"Batch 1: No <CdtTrfTxInf> transactions found."},
              1,
              0},
             {"bad transaction",
              doc::document(doc::block({.txs = doc::tx("A", "21000021", "", "x")})),
              {"Batch 1: Transaction 1: Invalid amount \"x\" (an amount is digits with an optional point and at most "
               "two "
               "decimals).",
               "Batch 1: Transaction 1: Invalid routing number \"21000021\".",
               "Batch 1: Transaction 1: Account number is blank."},
              1,
              1},
         }) {
        const ConversionResult r = read(c.xml);
        EXPECT_EQ(strings(r.errors), c.errors) << c.name;
        EXPECT_TRUE(r.text.empty()) << c.name;
        EXPECT_EQ(r.meta.batches, c.batches) << c.name;
        EXPECT_EQ(r.meta.entries, c.entries) << c.name;
    }
}

TEST(Pain001Read, TwoBlocksJoinWithUniqueTraceNumbers) {
    // The first of the two transactions has a remittance, so an addenda record stands between the
    // entries; it must not use up a trace number.
    const std::string two = doc::block(
        {.txs = doc::tx("A", "021000021", "1", "1.00", "", "", "NOTE") + doc::tx("B", "021000021", "2", "2.00")});
    // The third block has no transactions. It yields an error, yet the two before it are still
    // converted.
    const ConversionResult r = read(doc::document(two + doc::block({.company = "OTHER"}) + doc::block({.txs = ""})));
    EXPECT_EQ(strings(r.errors), std::vector<std::string>{"Batch 3: No <CdtTrfTxInf> transactions found."});
    EXPECT_EQ(r.meta.batches, 3);
    EXPECT_EQ(r.meta.entries, 3);
    // Batches are numbered in the order they are written, starting at 1.
    EXPECT_EQ(col(r, '5', 88, 94, 0), "0000001");
    EXPECT_EQ(col(r, '5', 88, 94, 1), "0000002");
    EXPECT_EQ(col(r, '5', 5, 9, 1), "OTHER");
    // The file header takes its origin from the first block and is written once for the whole
    // file.
    EXPECT_EQ(col(r, '1', 1, 33), "101 02100002198765432102611270915");
    // A trace number is the eight-digit bank number followed by a counter. The counter runs on
    // across batches, so the entry in the second batch has 0000003, and the addenda repeats the
    // last seven digits of its entry.
    EXPECT_EQ(col(r, '6', 80, 94, 0), "021000020000001");
    EXPECT_EQ(col(r, '7', 88, 94, 0), "0000001");
    EXPECT_EQ(col(r, '6', 80, 94, 1), "021000020000002");
    EXPECT_EQ(col(r, '6', 80, 94, 2), "021000020000003");
    // The result goes through the analyzer, which checks it as it would any ACH file; an empty
    // list means that counts, hashes and totals raise no finding either.
    const AnalysisResult a = analyzeAch(r.text.str(), fixture::kToday);
    EXPECT_EQ(fixture::found(a), std::vector<std::string>{});

    // One bad transaction refuses its whole block, including the good one before it. The count of
    // 3 covers everything read, while the file control, columns 2 to 7, counts the single batch
    // that was written.
    const ConversionResult bad =
        read(doc::document(doc::block({}) + doc::block({.txs = doc::kTx + doc::tx("A", "021000021", "1", "")})));
    EXPECT_EQ(
        strings(bad.errors),
        std::vector<std::string>{"Batch 2: Transaction 2: Invalid amount \"\" (an amount is digits with an optional "
                                 "point and at most two decimals)."});
    EXPECT_EQ(bad.meta.entries, 3);
    EXPECT_EQ(col(bad, '9', 2, 7), "000001");
    EXPECT_EQ(col(bad, '5', 1, 1, 1), "<none>");
}

// What an XML reader does not show as elements is never read as one: a
// transaction inside a comment, a processing instruction, a CDATA section or
// the DOCTYPE's internal subset is no transaction.
TEST(Pain001Read, HiddenTransactionsAreNotRead) {
    const std::string alice = doc::tx("ALICE", "021000021", "12345", "1.00");
    const std::string mallory = doc::tx("MALLORY", "021000021", "66666", "9999.00");
    struct Case {
        std::string name, xml;
    };
    // Each case hides the same second transaction in another way. The commented block also has
    // complete tags of its own, so a search for "<PmtInf>" in the raw text would find two batches.
    for (const Case& c : std::vector<Case>{
             {"comment", doc::document(doc::block({.txs = alice + "<!-- " + mallory + " -->"}))},
             {"commented block",
              doc::document(doc::block({.txs = alice}) + "<!--" + doc::block({.txs = mallory}) + "-->")},
             {"processing instruction", doc::document(doc::block({.txs = alice + "<?note " + mallory + "?>"}))},
             {"CDATA section", doc::document(doc::block({.txs = alice + "<![CDATA[" + mallory + "]]>"}))},
         }) {
        const ConversionResult r = read(c.xml);
        EXPECT_EQ(strings(r.errors), std::vector<std::string>{}) << c.name;
        // This count and the name below carry the proof. The number of records alone would not:
        // five lines with one entry and six with two are both filled up to ten.
        EXPECT_EQ(r.meta.entries, 1) << c.name;
        EXPECT_EQ(records(r).size(), 10u) << c.name;
        EXPECT_EQ(trimmed(col(r, '6', 55, 76)), "ALICE") << c.name;
    }
    // The same rule one level up: an initiation that stands only in a comment does not make the
    // document a pain.001.
    EXPECT_EQ(read("<!-- <CstmrCdtTrfInitn> --><Document/>").errors.texts(),
              std::vector<std::u16string>{u"Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn)."});
}

// The group header's NbOfTxs and CtrlSum, when given, must match what was
// read, or nothing is converted; the error gives both figures.
TEST(Pain001Read, GroupHeaderTotalsMustMatch) {
    // 10.00 + 2.50 gives the 12.50 that the matching cases declare.
    const std::string two = doc::block({.txs = doc::kTx + doc::tx("BO KIM", "021000021", "2", "2.50")});
    const std::string countError =
        "The group header's NbOfTxs (3) does not match the number of transactions read (2); "
        "nothing was converted.";
    struct Case {
        std::string name, totals, blocks;
        std::vector<std::string> errors;
    };
    // The figures are compared as numbers, so " 0002 " equals 2 and "12.5000" equals 12.50. One
    // that does not read counts as a mismatch. If an amount in a block is invalid there is no sum
    // to compare, so only the block's error is told, even though the declared 99.00 would not fit.
    for (const Case& c : std::vector<Case>{
             {"none given", "", two, {}},
             {"both match", doc::totals("2", "12.50"), two, {}},
             {"other forms of the same figures", doc::totals(" 0002 ", "12.5000"), two, {}},
             {"count differs", doc::totals("3", "12.50"), two, {countError}},
             {"sum differs",
              doc::totals("", "12.49"),
              two,
              {"The group header's CtrlSum (12.49) does not match the sum of the transactions read (12.50); nothing "
               "was "
               "converted."}},
             {"neither reads",
              doc::totals("two", "x"),
              two,
              {"The group header's NbOfTxs (two) does not match the number of transactions read (2); nothing was "
               "converted.",
               "The group header's CtrlSum (x) does not match the sum of the transactions read (12.50); nothing was "
               "converted."}},
             {"a transaction in a comment",
              doc::totals("3", ""),
              doc::block({.txs = doc::kTx + "<!--" + doc::kTx + "-->" + doc::tx("BO KIM", "021000021", "2", "2.50")}),
              {countError}},
             {"an amount that does not read is the block's error",
              doc::totals("2", "99.00"),
              doc::block({.txs = doc::kTx + doc::tx("BO KIM", "021000021", "2", "x")}),
              {"Batch 1: Transaction 2: Invalid amount \"x\" (an amount is digits with an optional point and at most "
               "two decimals)."}},
         }) {
        const ConversionResult r = read(doc::document(c.blocks, "1112223334", c.totals));
        EXPECT_EQ(strings(r.errors), c.errors) << c.name;
        // A mismatch in the group header refuses the entire document, in contrast to a block's
        // error, which leaves the other blocks standing.
        EXPECT_EQ(r.text.empty(), !c.errors.empty()) << c.name;
    }
}

// A transaction whose amount is in another currency refuses its block, with
// an error naming it; the other faults of the block are still told, and the
// other blocks convert.
TEST(Pain001Read, OnlyUsdAmountsConvert) {
    // The id INV-7 lets the error name the transaction. The yen transaction has no id and a blank
    // account as well, so it must give two errors.
    const std::string eur = doc::tx("ANN", "021000021", "1", "1000.00", "", "INV-7", "", "EUR");
    const std::string jpy = doc::tx("BO", "021000021", "", "150000", "", "", "", "JPY");
    const ConversionResult r =
        read(doc::document(doc::block({}) + doc::block({.txs = doc::kTx + eur}) + doc::block({.txs = jpy})));
    EXPECT_EQ(
        strings(r.errors),
        (std::vector<std::string>{
            "Batch 2: Transaction 2 (INV-7) has the amount EUR 1000.00; only amounts in USD can be converted to ACH.",
            "Batch 3: Transaction 1 has the amount JPY 150000; only amounts in USD can be converted to ACH.",
            "Batch 3: Transaction 1: Account number is blank."}));
    // 1 + 2 + 1 transactions were read, though the file holds just the batch of the first block.
    EXPECT_EQ(r.meta.entries, 4);
    EXPECT_EQ(col(r, '9', 2, 7), "000001");
    EXPECT_EQ(col(r, '6', 30, 39), "0000001000");
}

// A document with a fault in every transaction keeps the first hundred
// messages of each list with their text and counts the rest by kind.
TEST(Pain001Read, MessagesPastTheFirstHundredAreCounted) {
    // Each empty transaction has three faults: amount, routing number and account. A thousand of
    // them give the 3,000 errors counted below.
    std::string empty;
    for (int i = 0; i < 1000; ++i) empty += "<CdtTrfTxInf></CdtTrfTxInf>";
    std::string undated;
    // "soon" is no date, so each of these 150 blocks converts with the default date and adds one
    // warning.
    for (int i = 0; i < 150; ++i) undated += doc::block({.date = "soon"});
    const ConversionResult r = read(doc::document(doc::block({.txs = empty}) + undated));
    EXPECT_EQ(r.errors.count(), 3000);
    ASSERT_EQ(r.errors.texts().size(), PAIN001_LISTED_MESSAGES);
    EXPECT_EQ(utf8(r.errors.texts()[0]),
              "Batch 1: Transaction 1: Invalid amount \"\" (an amount is digits with an optional point and at most two "
              "decimals).");
    // The last listed message belongs to transaction 100 and is about its amount. The amounts of a
    // block are therefore checked for all its transactions before the routing numbers and
    // accounts.
    EXPECT_EQ(utf8(r.errors.texts()[99]),
              "Batch 1: Transaction 100: Invalid amount \"\" (an amount is digits with an optional point and at most "
              "two decimals).");
    std::vector<int64_t> counted;
    for (const auto& u : r.errors.unlisted()) counted.push_back(u.count);
    // The 100 listed messages are all about amounts, which leaves 900 of that kind, while all
    // 1,000 of each other kind go unlisted. No message is lost: 100 + 900 + 1000 + 1000 is 3,000.
    EXPECT_EQ(counted, (std::vector<int64_t>{900, 1000, 1000}));  // amount, then routing and account
    EXPECT_EQ(r.warnings.count(), 150);
    EXPECT_EQ(r.warnings.texts().size(), 100u);
    ASSERT_EQ(r.warnings.unlisted().size(), 1u);
    EXPECT_EQ(r.warnings.unlisted()[0].count, 50);
    // 1,000 empty transactions plus one in each of the 150 dated blocks.
    EXPECT_EQ(r.meta.entries, 1150);
    EXPECT_EQ(records(r).size() % 10, 0u);  // the 150 good blocks convert
    EXPECT_EQ(col(r, '9', 2, 7), "000150");
}

// An exported file read back: every credit returns with its amount and
// account type; the prenote and the offset debit were left out.
TEST(Pain001Read, ExportedFileReadsBack) {
    const std::string sample = fixture::utf8(decodeUtf8Lenient(
        [] {
            // If the file cannot be opened the lambda returns an empty string, and the ASSERT
            // below stops the test with a clear failure. Binary mode keeps the line endings as
            // they are on disk.
            std::FILE* f = std::fopen(QUILLMERE_SOURCE_DIR "/src/samples/valid-payroll.ach", "rb");
            std::string s;
            char buf[4096];
            size_t n;
            while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            if (f) std::fclose(f);
            return s;
        }(),
        true));
    ASSERT_FALSE(sample.empty());
    const AnalysisResult original = analyzeAch(u(sample), fixture::kToday);
    // Holds pointers into original.entries, so the analysis must stay alive and unchanged while
    // they are used. They keep file order, which the comparison by index below depends on.
    std::vector<const ParsedEntry*> credits;
    for (const ParsedEntry& e : original.entries)
        if (e.tx()->direction == TransactionDirection::Credit && e.tx()->kind == TransactionKind::Live)
            credits.push_back(&e);
    ASSERT_EQ(credits.size(), 5u);
    // The round trip is run whole and masked, because a masked account must still be accepted on
    // reading.
    for (const bool mask : {false, true}) {
        const ConversionResult back = pain001ToAch(achToPain001(original, {u"pay.ach", mask}, kNow), kMoment);
        EXPECT_EQ(strings(back.errors), std::vector<std::string>{});
        const AnalysisResult again = analyzeAch(back.text.str(), fixture::kToday);
        // An ASSERT and not an EXPECT, since the loop below indexes the entries and would run past
        // the end if some were missing.
        ASSERT_EQ(again.summary.entryCount, 5);
        EXPECT_EQ(again.batches[0].entryCount, 4u);
        for (size_t i = 0; i < credits.size(); ++i) {
            const ParsedEntry& e = *credits[i];
            const ParsedEntry& f = again.entries[i];
            EXPECT_EQ(f.amountCents(), e.amountCents()) << i;
            EXPECT_EQ(f.tx()->direction, TransactionDirection::Credit) << i;
            EXPECT_EQ(f.tx()->account, e.tx()->account) << i;
            // The expected masked form is made from the original number: stars up to the last four
            // characters. Subtracting 4 from the size requires each sample account to have at
            // least four characters, or the unsigned result would wrap.
            const std::string account = utf8(original.record(e).value(u"dfiAccountNumber"));
            EXPECT_EQ(utf8(again.record(f).value(u"dfiAccountNumber")),
                      mask ? std::string(account.size() - 4, '*') + account.substr(account.size() - 4) : account);
        }
    }
}

// Hostile documents end with a result, never a hang: no entity is expanded,
// nesting is not followed, and a huge element is cut to its field.
TEST(Pain001Read, HostileDocuments) {
    // Here the limit on nesting is met through the converter. The fault of the XML reader becomes
    // the single error, with nothing from the blocks beside it.
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    EXPECT_EQ(strings(read(doc::document(doc::block({.txs = deep}))).errors),
              std::vector<std::string>{
                  "The file is not well-formed XML (line 1: elements nested more than 256 deep); nothing was "
                  "converted."});
    // About 52 million characters in one element. Only 22 of them fit columns 55 to 76 of an
    // entry, and the rest must not cause an error.
    const std::string huge(50u << 20, 'N');
    const ConversionResult big = read(doc::document(doc::block({.txs = doc::tx(huge, "021000021", "1", "1")})));
    EXPECT_EQ(col(big, '6', 55, 76), std::string(22, 'N'));
}

// Documents whose ACH file could not be opened (or hold more batches than a
// File Control counts) are refused with a message.
TEST(Pain001Read, TooManyTransactionsOrBlocks) {
    std::string txs;
    // 27 is the length of an empty transaction, both tags together; reserving once spares the
    // copying as a text of about 54 MB grows.
    txs.reserve(static_cast<size_t>(PAIN001_MAX_TRANSACTIONS + 1) * 27);
    // The bound is inclusive, so the loop writes one transaction more than the limit, the smallest
    // document that must be refused.
    for (int64_t i = 0; i <= PAIN001_MAX_TRANSACTIONS; ++i) txs += "<CdtTrfTxInf></CdtTrfTxInf>";
    const ConversionResult r = read(doc::document(doc::block({.txs = txs})));
    // One message and no more: the limit is applied before the faults of the single transactions
    // are told, which would otherwise be millions.
    EXPECT_EQ(strings(r.errors), std::vector<std::string>{"The pain.001 XML holds more than 2,000,000 transactions; "
                                                          "the ACH file would be too large to open."});
    EXPECT_TRUE(r.text.empty());
    std::string blocks;
    // One block above the limit of 999,999, which is the largest number that the six-digit batch
    // count of a file control can hold.
    for (int64_t i = 0; i <= PAIN001_MAX_BLOCKS; ++i) blocks += "<PmtInf></PmtInf>";
    EXPECT_EQ(strings(read(doc::document(blocks)).errors),
              std::vector<std::string>{"The pain.001 XML holds more than 999,999 payment blocks; an ACH file holds at "
                                       "most 999,999 batches."});
}

// A document whose ACH file would be larger than the viewer opens is refused
// before anything is converted (one block of 1,100,000 transactions with a
// remittance each: two records a transaction).
TEST(Pain001Read, TooLargeAnAchFileIsRefusedEarly) {
    std::string txs;
    // 1,100,000 stays below the limit on transactions, so this document is refused for its size
    // alone. The missing amounts are not mentioned, because the size is judged first.
    for (int64_t i = 0; i < 1'100'000; ++i) txs += "<CdtTrfTxInf><RmtInf><Ustrd>x</Ustrd></RmtInf></CdtTrfTxInf>";
    const ConversionResult r = read(doc::document(doc::block({.txs = txs})));
    // Two records a transaction give 2,200,000; two headers and two controls make 2,200,004,
    // filled up to 2,200,010. At 96 bytes each, 94 columns and a line break of two, that is
    // 211,200,960 bytes, or 201.4 MB of 1,048,576 bytes, told as 202.
    EXPECT_EQ(strings(r.errors), std::vector<std::string>{"The ACH file of this pain.001 XML would take 202 MB "
                                                          "(2,200,010 records), more than the 200 MB the viewer "
                                                          "opens; nothing was converted."});
    EXPECT_TRUE(r.text.empty());
}

// The documents that made the scanner pay what an XML reader does not show.
// Each is refused, or read as a reader reads it.
TEST(Pain001Read, AttackDocuments) {
    const std::string alice = doc::tx("ALICE", "021000021", "12345", "1.00");
    // Holds a second account and a second amount, deeper than the real ones. A lookup by element
    // name alone could pick up 66666 or 9999.00; only the full path from the transaction keeps
    // them out. The text ends with the transaction's closing tag.
    const std::string supplementary =
        "<SplmtryData><Envlp><CdtrAcct><Id><Othr><Id>66666</Id></Othr></Id></CdtrAcct>"
        "<Amt><InstdAmt Ccy=\"USD\">9999.00</InstdAmt></Amt></Envlp></SplmtryData></CdtTrfTxInf>";
    // Replaces the first occurrence of `from`, cuts the 14-character closing tag and adds the
    // supplement, which brings that tag back. `from` must occur in the transaction: a failed find
    // would make replace throw.
    const auto withSupplement = [&](std::string tx, const std::string& from, const std::string& to) {
        tx.replace(tx.find(from), from.size(), to);
        return tx.substr(0, tx.size() - 14) + supplementary;
    };
    // The opening that errors about malformed XML share; the cases add the reason, a closing
    // bracket and the ending.
    const std::string notXml = "The file is not well-formed XML (line 1: ";
    const std::string doctype = notXml +
                                "a DOCTYPE or other declaration, which a payment message does not carry); "
                                "nothing was converted.";
    const std::string amountRule = " (an amount is digits with an optional point and at most two decimals).";
    struct Case {
        std::string name, xml;
        std::vector<std::string> errors;  // none: converts to ALICE's $1.00 to account 12345
    };
    // Quotes inside the currency argument add attributes: EUR" ccy="USD yields Ccy="EUR"
    // ccy="USD". The case E2 then removes the Ccy part, so just the lower-case attribute is left
    // and the currency counts as missing. In the last case the two added headers go right after
    // the document's own group header, which declares no count, so the count is given twice.
    for (const Case& c : std::vector<Case>{
             {"instruction in a DOCTYPE holding ]>",
              "<!DOCTYPE Document [<?x ]>" +
                  doc::document(doc::block({.txs = doc::tx("M", "021000021", "666", "9500")})) + "?>]>" +
                  doc::document(doc::block({.txs = alice})),
              {doctype}},
             {"entity in a DOCTYPE",
              "<!DOCTYPE Document [<!ENTITY a \"666\">]>" +
                  doc::document(doc::block({.txs = doc::tx("ALICE", "021000021", "&a;", "1.00")})),
              {doctype}},
             {"default attribute in a DOCTYPE",
              "<!DOCTYPE Document [<!ATTLIST InstdAmt Ccy CDATA \"EUR\">]>" +
                  doc::document(
                      doc::block({.txs = doc::tx("ALICE", "021000021", "12345", "1.00", "CACC", "", "", "")})),
              {doctype}},
             {"ISO-8859-1 declared",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + doc::document(doc::block({.txs = alice})).substr(21),
              {notXml + "the declared encoding is not UTF-8 or UTF-16); nothing was converted."}},
             {"\"/>\" in the account's attribute",
              doc::document(doc::block({.txs = withSupplement(alice, "<CdtrAcct>", "<CdtrAcct note=\"/>\">")})),
              {}},
             {"\"/>\" in the amount's attribute",
              doc::document(doc::block({.txs = withSupplement(alice, "<Amt>", "<Amt x=\"/>\">")})),
              {}},
             {"ccy and Ccy",
              doc::document(doc::block(
                  {.txs = doc::tx("ALICE", "021000021", "12345", "1.00", "CACC", "E1", "", "EUR\" ccy=\"USD")})),
              {"Batch 1: Transaction 1 (E1) has the amount EUR 1.00; only amounts in USD can be converted to ACH."}},
             {"x:Ccy and Ccy",
              doc::document(doc::block({.txs = doc::tx("ALICE", "021000021", "12345", "1.00", "CACC", "", "",
                                                       "EUR\" xmlns:x=\"urn:x\" x:Ccy=\"USD")})),
              {"Batch 1: Transaction 1 has the amount EUR 1.00; only amounts in USD can be converted to ACH."}},
             {"no currency",
              doc::document(doc::block({.txs = doc::tx("ALICE", "021000021", "12345", "1.00", "CACC", "", "", "")})),
              {"Batch 1: Transaction 1 has the amount 1.00 without its currency (the Ccy attribute); only amounts in "
               "USD can be converted to ACH."}},
             {"the currency only as ccy, a USD amount deeper",
              doc::document(doc::block({.txs = withSupplement(doc::tx("ALICE", "021000021", "12345", "1.00", "CACC",
                                                                      "E2", "", "EUR\" ccy=\"USD"),
                                                              " Ccy=\"EUR\"", "")})),
              {"Batch 1: Transaction 1 (E2) has the amount 1.00 without its currency (the Ccy attribute); only "
               "amounts in USD can be converted to ACH."}},
             {"usd in lower case",
              doc::document(doc::block({.txs = doc::tx("ALICE", "021000021", "12345", "1.00", "CACC", "", "", "usd")})),
              {"Batch 1: Transaction 1 has the amount usd 1.00; only amounts in USD can be converted to ACH."}},
             {"Ccy given twice",
              doc::document(doc::block(
                  {.txs = doc::tx("ALICE", "021000021", "12345", "1.00", "CACC", "", "", "USD\" Ccy=\"EUR")})),
              {notXml + "an attribute given twice in one tag); nothing was converted."}},
             {"amounts that are not decimals",
              doc::document(doc::block({.txs = doc::tx("A", "021000021", "1", "12,50", "CACC", "E-1") +
                                               doc::tx("B", "021000021", "2", "1 000.00") +
                                               doc::tx("C", "021000021", "3", "$100") +
                                               doc::tx("D", "021000021", "4", "1.005")})),
              {"Batch 1: Transaction 1 (E-1): Invalid amount \"12,50\"" + amountRule,
               "Batch 1: Transaction 2: Invalid amount \"1 000.00\"" + amountRule,
               "Batch 1: Transaction 3: Invalid amount \"$100\"" + amountRule,
               "Batch 1: Transaction 4: Invalid amount \"1.005\"" + amountRule}},
             {"account given twice",
              doc::document(doc::block(
                  {.txs = withSupplement(alice, "</CdtrAcct>",
                                         "</CdtrAcct><CdtrAcct><Id><Othr><Id>666</Id></Othr></Id></CdtrAcct>")})),
              {"Batch 1: Transaction 1: CdtrAcct/Id/Othr/Id is given more than once."}},
             {"a byte that is not UTF-8 among the routing digits",
              doc::document(doc::block({.txs = doc::tx("ALICE",
                                                       "0210\xFF"
                                                       "00021",
                                                       "12345", "1.00")})),
              {notXml + "bytes that are not valid UTF-8 or UTF-16 (read as U+FFFD)); nothing was converted."}},
             {"a Latin-1 name without a declared encoding",
              doc::document(doc::block({.txs = doc::tx("M\xFCLLER", "021000021", "12345", "1.00")})),
              {notXml + "bytes that are not valid UTF-8 or UTF-16 (read as U+FFFD)); nothing was converted."}},
             {"a second group header",
              doc::document(doc::block({.txs = alice}))
                  .insert(doc::document("").find("<PmtInf>") == std::string::npos
                              ? doc::document("").find("</CstmrCdtTrfInitn>")
                              : 0,
                          "<GrpHdr><NbOfTxs>1</NbOfTxs></GrpHdr><GrpHdr><NbOfTxs>1</NbOfTxs></GrpHdr>"),
              {"GrpHdr/NbOfTxs is given more than once."}},
         }) {
        const ConversionResult r = read(c.xml);
        EXPECT_EQ(strings(r.errors), c.errors) << c.name;
        // A refused document must leave no text at all, and the checks on the entry further down
        // have nothing to look at, so the loop goes on to the next case.
        if (!c.errors.empty()) {
            EXPECT_TRUE(r.text.empty()) << c.name;
            continue;
        }
#ifdef QUILLMERE_TEST_EXPAT
        // A document that converts must also be well-formed for expat, so that the core does not
        // accept something another XML reader would refuse.
        EXPECT_TRUE(expatAccepts(c.xml)) << c.name;
#endif
        EXPECT_EQ(records(r).size(), 10u) << c.name;
        // The account field is 17 columns wide and compared with its padding, so neither 66666 nor
        // any leftover after 12345 can pass unnoticed.
        EXPECT_EQ(col(r, '6', 13, 29), "12345            ") << c.name;
        // $1.00 as 100 cents, taken from the transaction's own amount and not from the 9999.00 in
        // the supplement.
        EXPECT_EQ(col(r, '6', 30, 39), "0000000100") << c.name;
    }
}

}  // namespace
