// pain.001: the XML text helpers, the writer and the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "quillmere/pain001.hpp"
#include "quillmere/text.hpp"
#include "quillmere/xml_text.hpp"

namespace {

using namespace quillmere;
using fixture::put;
using fixture::utf8;

std::u16string u(const std::string& s) { return decodeUtf8Lenient(s, false); }

// ---- Text helpers -------------------------------------------------------------------

TEST(XmlText, DecodeAndEscape) {
    struct Case {
        std::string in, decoded;
    };
    for (const Case& c : std::vector<Case>{
             {"  a &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp; e ", "a <b> \"c\" 'd' & e"},
             {"&amp;lt;", "&lt;"},
             {"&amp;amp;", "&amp;"},
             {"&LT; &#60; &#x3C; &nbsp; &ent; & &amp", "&LT; &#60; &#x3C; &nbsp; &ent; & &amp"},
             {"", ""},
         }) {
        EXPECT_EQ(utf8(xmlDecode(u(c.in))), c.decoded) << c.in;
    }
    EXPECT_EQ(utf8(xmlEscape(u("a&b <c> \"d\" 'e'"))), "a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;");
    EXPECT_EQ(utf8(xmlEscape(u("&lt;"))), "&amp;lt;");
    EXPECT_EQ(utf8(xmlDecode(xmlEscape(u("x & <y>")))), "x & <y>");
}

TEST(XmlText, TagFindsElementsByName) {
    struct Case {
        std::string xml, name, value;
    };
    for (const Case& c : std::vector<Case>{
             {"<Nm>Ann</Nm>", "Nm", "Ann"},
             {"<ns:Nm>Ann</ns:Nm>", "Nm", "Ann"},
             {"<a-1_b:nm>Ann</X:NM >", "Nm", "Ann"},               // prefixes need not agree; any case
             {"<InstdAmt Ccy=\"USD\">5.00</InstdAmt>", "InstdAmt", "5.00"},
             {"<InstdAmt\nCcy='USD'>5.00</InstdAmt>", "InstdAmt", "5.00"},
             {"<PmtInfId>B</PmtInfId><PmtInf>X</PmtInf>", "PmtInf", "X"},  // the name ends where the tag's does
             {"<CdtrAgt>A</CdtrAgt><Cdtr>C</Cdtr>", "Cdtr", "C"},
             {"<Nm/><Nm>Ann</Nm>", "Nm", "Ann"},                   // an empty element opens nothing
             {"<Id><Id>in</Id>out</Id>", "Id", "<Id>in"},          // not paired by nesting
             {"<Nm> a &amp; b </Nm>", "Nm", "a & b"},
             {"<Nm>Ann", "Nm", ""},
             {"Nm>Ann</Nm>", "Nm", ""},
             {"<Nm", "Nm", ""},
             {"<a:b:Nm>x</a:b:Nm>", "Nm", ""},
         }) {
        EXPECT_EQ(utf8(xmlTag(u(c.xml), u(c.name))), c.value) << c.xml;
    }
}

TEST(XmlText, BlocksComeInOrderAndRaw) {
    const auto xml = u("<x:B> 1 &amp; </x:B><Bx>no</Bx><B a='1'>2</B><B>3");
    const auto blocks = xmlBlocks(xml, u"b");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(utf8(blocks[0]), " 1 &amp; ");
    EXPECT_EQ(utf8(blocks[1]), "2");
    EXPECT_TRUE(xmlBlocks(u"", u"B").empty());
    EXPECT_TRUE(xmlHasOpenTag(u("<p_1:cstmrcdttrfinitn>"), u"CstmrCdtTrfInitn"));
    EXPECT_TRUE(xmlHasOpenTag(u("<CstmrCdtTrfInitn a=\"b\">"), u"CstmrCdtTrfInitn"));
    EXPECT_FALSE(xmlHasOpenTag(u("<CstmrCdtTrfInitnX>"), u"CstmrCdtTrfInitn"));
    EXPECT_FALSE(xmlHasOpenTag(u("</CstmrCdtTrfInitn>"), u"CstmrCdtTrfInitn"));
}

// Hostile shapes finish in one scan (a quadratic search would not end in a test's time).
TEST(XmlText, HostileShapesScanOnce) {
    const size_t n = 2'000'000;
    std::u16string opens;
    for (size_t i = 0; i < n / 4; ++i) opens += u"<Nm ";
    EXPECT_EQ(xmlTag(opens, u"Nm"), u"");
    std::u16string selfClosing = opens + u"/>";
    EXPECT_TRUE(xmlBlocks(selfClosing, u"Nm").empty());
    std::u16string unclosed;
    for (size_t i = 0; i < n / 8; ++i) unclosed += u"<Nm>x</N";
    EXPECT_TRUE(xmlBlocks(unclosed, u"Nm").empty());
    std::u16string nested;
    for (size_t i = 0; i < n / 4; ++i) nested += u"<a>";
    EXPECT_EQ(xmlTag(nested + u"<Nm>deep</Nm>", u"Nm"), u"deep");
}

// ---- Writer -------------------------------------------------------------------------

constexpr int64_t kNow = 1796000000;  // 2026-11-30T00:53:20Z

std::string exported(const std::vector<std::string>& records, const std::string& fileName = "pay.ach",
                     bool mask = false) {
    const AnalysisResult r = fixture::analyze(records);
    Pain001Options o{u(fileName), mask};
    const std::u16string xml = achToPain001(r, o, kNow);
    EXPECT_EQ(xml.size(), pain001Length(r, o));
    return utf8(xml);
}

std::string between(const std::string& xml, const std::string& open, const std::string& close, size_t nth = 0) {
    size_t at = 0;
    for (size_t i = 0;; ++i) {
        at = xml.find(open, at);
        if (at == std::string::npos) return "<none>";
        at += open.size();
        if (i == nth) break;
    }
    return xml.substr(at, xml.find(close, at) - at);
}

TEST(Pain001Write, WholeLayoutOfOneEntry) {
    using namespace fixture;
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
    EXPECT_EQ(exported(file), expected);
}

TEST(Pain001Write, EmptyFileAndEmptyBatchKeepTheirPlaceLines) {
    const std::string none = exported({});
    EXPECT_NE(none.find("        </GrpHdr>\n\n    </CstmrCdtTrfInitn>\n"), std::string::npos) << none;
    EXPECT_EQ(between(none, "<NbOfTxs>", "<"), "0");
    EXPECT_EQ(between(none, "<CtrlSum>", "<"), "0.00");
    EXPECT_EQ(between(none, "<MsgId>", "<"), "pay");
    EXPECT_EQ(between(none, "<InitgPty>\n                <Id><OrgId><Othr><Id>", "<"), "1234567890");
    using namespace fixture;
    const std::string empty = exported({fileHeader(), batchHeader(), batchControl("220", "000000", "0000000000",
                                                                                  "000000000000", "000000000000")});
    EXPECT_NE(empty.find("            </DbtrAgt>\n\n        </PmtInf>\n"), std::string::npos) << empty;
}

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
        EXPECT_EQ(between(exported(fixture::cleanFile(), c.fileName), "<MsgId>", "</MsgId>"), c.msgId) << c.fileName;
    }
}

TEST(Pain001Write, EntriesBecomePositiveCreditTransfers) {
    using namespace fixture;
    std::vector<std::string> file{
        fileHeader(),
        batchHeader("200"),
        entry("27", "021000021", "123456789", "0000001000", "021000020000001"),
        entry("37", "111000614", "1234", "00000020XX", "021000020000002", "0", "A&B <CO>"),
        put(entry("22", "021000021", "55", "0000000300", "               "), 40, std::string(15, ' ')),
        put(entry("22", "021000021", "55", "0000000400", "021000020000004"), 40, std::string(15, ' ')),
        batchControl("200", "000004", "0000000000", "000000001000", "000000000700"),
        fileControl("000001", "000001", "00000004", "0000000000", "000000001000", "000000000700"),
    };
    const std::string xml = exported(file, "pay.ach", true);
    EXPECT_EQ(between(xml, "<NbOfTxs>", "<"), "4");
    EXPECT_EQ(between(xml, "<CtrlSum>", "<"), "17.00");  // the amount that is not ten digits counts 0
    const std::vector<std::string> amounts{"10.00", "0.00", "3.00", "4.00"};
    const std::vector<std::string> types{"CACC", "SVGS", "CACC", "CACC"};
    const std::vector<std::string> accounts{"*****6789", "1234", "55", "55"};
    const std::vector<std::string> ids{"EMP0001", "EMP0001", "TX-1-3", "021000020000004"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(between(xml, "<InstdAmt Ccy=\"USD\">", "<", i), amounts[i]) << i;
        EXPECT_EQ(between(xml, "<Tp><Cd>", "<", i), types[i]) << i;
        EXPECT_EQ(between(xml, "<Id><Othr><Id>", "<", i), accounts[i]) << i;
        EXPECT_EQ(between(xml, "<EndToEndId>", "<", i), ids[i]) << i;
    }
    EXPECT_EQ(between(xml, "<Cdtr>\n                    <Nm>", "<", 1), "A&amp;B &lt;CO&gt;");
    EXPECT_EQ(xml.find("<RmtInf>"), std::string::npos);
    const std::string full = exported(file, "pay.ach", false);
    EXPECT_EQ(between(full, "<Id><Othr><Id>", "<", 0), "123456789");
}

TEST(Pain001Write, RemittanceJoinsType05Addenda) {
    using namespace fixture;
    const std::string e = entry("22", "021000021", "1", "0000000100", "021000020000001", "1");
    const auto rmt = [&](const std::vector<std::string>& addenda) {
        std::vector<std::string> file{fileHeader(), batchHeader(), e};
        file.insert(file.end(), addenda.begin(), addenda.end());
        return between(exported(file), "<RmtInf><Ustrd>", "</Ustrd>");
    };
    EXPECT_EQ(rmt({addenda05("INV 1", "0001", "0000001"), addenda05("", "0002", "0000001"),
                   addenda05("  NET30", "0003", "0000001")}),
              "INV 1 NET30");
    EXPECT_EQ(rmt({"799" + std::string(91, ' '), "798" + std::string(91, ' ')}), "<none>");
    EXPECT_EQ(rmt({addenda05("A<B", "0001", "0000001")}), "A&lt;B");
}

TEST(Pain001Write, BlockFallBacks) {
    using namespace fixture;
    const std::string entry1 = entry("22", "021000021", "1", "0000000100", "021000020000001");
    struct Case {
        std::string name, header, batch, element, value;
    };
    const std::string h = fileHeader();
    const std::string b = batchHeader();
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
             {"blank origin", put(h, 14, "          "), put(b, 41, "CO1       "), "<InitgPty>\n                <Id><OrgId><Othr><Id>",
              "CO1"},
         }) {
        EXPECT_EQ(between(exported({c.header, c.batch, entry1}), c.element, "<"), c.value) << c.name;
    }
}

}  // namespace
