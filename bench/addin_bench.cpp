// The add-in's setup exchange with many labels: SetSetup (parse, read, label lookups) and
// GetProperty("GetAllSetup") (build the document), reported per label so that a quadratic step
// shows as a rising figure.
#include <benchmark/benchmark.h>

#include <string>

#include "vantrel/probe_addin_vantrel.h"

namespace {

std::u16string Label(int i) {
    const std::string text = "LABEL_" + std::to_string(i);
    return std::u16string(text.begin(), text.end());
}

std::u16string SetupWith(int labels) {
    std::u16string text =
        u"<Properties><SpecialTurboModeInfo TurboTriggerMode='1'><DataSideLabelsList>";
    for (int i = 0; i < labels; i += 2)
        text += u"<DataLabel DataLabelName='" + Label(i) + u"'/>";
    text += u"</DataSideLabelsList><SDRLabelsList SDRClockEdge='1'>";
    for (int i = 1; i < labels; i += 2)
        text += u"<SDRLabel SDRLabelName='" + Label(i) + u"'/>";
    return text +
           u"</SDRLabelsList><ClockGood Clock='3' "
           u"QualValue='2'/></SpecialTurboModeInfo></Properties>";
}

// A fresh add-in takes a document naming every label.
void SetSetupLabels(benchmark::State& state) {
    const int labels = static_cast<int>(state.range(0));
    const std::u16string setup = SetupWith(labels);
    for (auto _ : state) {
        CcvProbeAddInVantrel addIn(nullptr);  // no host: the module values go nowhere
        addIn.SetSetup(setup);
        benchmark::DoNotOptimize(addIn.DdrLabels().size());
    }
    state.counters["ns/label"] =
        benchmark::Counter(static_cast<double>(labels) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void GetAllSetupLabels(benchmark::State& state) {
    const int labels = static_cast<int>(state.range(0));
    CcvProbeAddInVantrel addIn(nullptr);
    addIn.SetSetup(SetupWith(labels));
    std::u16string text;
    for (auto _ : state) {
        addIn.GetProperty(u"GetAllSetup", text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["ns/label"] =
        benchmark::Counter(static_cast<double>(labels) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(SetSetupLabels)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GetAllSetupLabels)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
