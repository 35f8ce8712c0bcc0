// pain.001 both ways at 100,000 transactions: the reader over four payment
// blocks of 25,000 (each read in one pass, joined by the merge), and the
// writer over the analysis of the file the reader made. Then the reader over
// the costliest document known for its messages: one block of 2,000,000 empty
// transactions (51.5 MiB), three faults each, of which the first 100 are kept
// with their text and the rest counted.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

constexpr int kBlocks = 4;
const LocalMoment kMoment{{2026, 11, 27}, 9, 15};

// A document of `transactions` credit transfers in kBlocks blocks, laid out
// as the writer lays them out (names, accounts and amounts vary).
const std::u16string& document(int64_t transactions) {
    static std::map<int64_t, std::u16string> cache;
    std::u16string& xml = cache[transactions];
    if (!xml.empty()) return xml;
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
        "pain.001.001.03\">\n<CstmrCdtTrfInitn>\n<GrpHdr><MsgId>bench</MsgId><InitgPty><Id><OrgId><Othr>"
        "<Id>1234567890</Id></Othr></OrgId></Id></InitgPty></GrpHdr>\n";
    const int64_t perBlock = transactions / kBlocks;
    for (int b = 0; b < kBlocks; ++b) {
        s += "<PmtInf><PmtInfId>B" + std::to_string(b) +
             "</PmtInfId><PmtMtd>TRF</PmtMtd><PmtTpInf><LclInstrm><Cd>PPD"
             "</Cd></LclInstrm><CtgyPurp><Prtry>PAYROLL</Prtry></CtgyPurp></PmtTpInf><ReqdExctnDt>2026-12-01"
             "</ReqdExctnDt><Dbtr><Nm>ACME WIDGETS INC</Nm><Id><OrgId><Othr><Id>1234567890</Id></Othr></OrgId></Id>"
             "</Dbtr><DbtrAgt><FinInstnId><ClrSysMmbId><ClrSysId><Cd>USABA</Cd></ClrSysId><MmbId>021000021</MmbId>"
             "</ClrSysMmbId></FinInstnId></DbtrAgt>\n";
        for (int64_t i = 0; i < perBlock; ++i) {
            const std::string n = std::to_string(b * perBlock + i);
            s += "<CdtTrfTxInf><PmtId><EndToEndId>EMP" + n + "</EndToEndId></PmtId><Amt><InstdAmt Ccy=\"USD\">" +
                 std::to_string(100 + i % 5000) + "." + std::to_string(10 + i % 90) +
                 "</InstdAmt></Amt><CdtrAgt><FinInstnId><ClrSysMmbId><ClrSysId><Cd>USABA</Cd></ClrSysId><MmbId>"
                 "021000021</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt><Cdtr><Nm>EMPLOYEE " +
                 n + " &amp; SON</Nm></Cdtr><CdtrAcct><Id><Othr><Id>" + std::to_string(100000 + i) +
                 "</Id></Othr></Id><Tp><Cd>" + (i % 3 ? "CACC" : "SVGS") + "</Cd></Tp></CdtrAcct>" +
                 (i % 4 ? "" : "<RmtInf><Ustrd>INV " + n + "</Ustrd></RmtInf>") + "</CdtTrfTxInf>\n";
        }
        s += "</PmtInf>\n";
    }
    s += "</CstmrCdtTrfInitn>\n</Document>\n";
    xml = widen(s);
    return xml;
}

void BM_Pain001ToAch(benchmark::State& state) {
    const std::u16string& xml = document(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(pain001ToAch(xml, kMoment).text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()) * 2);
    state.counters["transactions"] = static_cast<double>(state.range(0));
}

void BM_AchToPain001(benchmark::State& state) {
    const AnalysisResult analysis = analyzeAch(pain001ToAch(document(state.range(0)), kMoment).text.str());
    for (auto _ : state) benchmark::DoNotOptimize(achToPain001(analysis, {u"bench.ach", true}, 1796000000).size());
    state.counters["entries"] = static_cast<double>(analysis.summary.entryCount);
}

}  // namespace

void BM_Pain001ToAchEveryTransactionFails(benchmark::State& state) {
    std::string s = "<Document><CstmrCdtTrfInitn><PmtInf>";
    for (int64_t i = 0; i < state.range(0); ++i) s += "<CdtTrfTxInf></CdtTrfTxInf>";
    s += "</PmtInf></CstmrCdtTrfInitn></Document>";
    const std::u16string xml = widen(s);
    int64_t errors = 0;
    for (auto _ : state) errors = pain001ToAch(xml, kMoment).errors.count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()) * 2);
    state.counters["errors"] = static_cast<double>(errors);
}

BENCHMARK(BM_Pain001ToAch)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pain001ToAchEveryTransactionFails)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AchToPain001)->Arg(100'000)->Unit(benchmark::kMillisecond);
