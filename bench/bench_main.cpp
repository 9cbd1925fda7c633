// The benchmarks' main: runs them as Google Benchmark's own main does, then
// (in the console format) prints each figure that has a reference beside it
// as a multiple of that reference, from the medians when repeated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A figure, the reference it is measured against, and the most it should
// take, as a multiple of the reference.
struct Reference {
  const char* figure;
  const char* reference;
  double aim;
};
constexpr Reference kReferences[] = {
    {"BM_Frame", "BM_FrameMemset", 3.0},                       // 15 rectangles, a memset of their pixels
    {"BM_FloodFillScreen", "BM_FloodFillScreenMemset", 3.0},   // the whole play screen
    {"BM_DrawFarOffScreen", "BM_DrawOnScreen", 1.0},           // far off screen costs no more
};

// Passes everything to the reporter chosen by --benchmark_format and keeps
// every run's time in seconds.
class KeepingReporter : public benchmark::BenchmarkReporter {
 public:
  KeepingReporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    shown_->ReportRuns(runs);
    for (const Run& run : runs) {
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Iteration) {
        runs_[name].push_back(seconds);
      } else if (run.aggregate_name == "median") {
        medians_[name] = seconds;
      }
    }
  }
  void Finalize() override { shown_->Finalize(); }

  bool console() const { return dynamic_cast<benchmark::ConsoleReporter*>(shown_.get()) != nullptr; }

  // The median of a benchmark's runs, or 0 when it did not run.
  double median(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto r = runs_.find(name);
    if (r == runs_.end() || r->second.empty()) return 0;
    std::vector<double> v = r->second;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
  std::map<std::string, std::vector<double>> runs_;
  std::map<std::string, double> medians_;
};

// Seconds as the console shows them: ns or us.
std::string duration(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.console()) {
    bool any = false;
    for (const Reference& r : kReferences) {
      const double figure = reporter.median(r.figure), reference = reporter.median(r.reference);
      if (figure <= 0 || reference <= 0) continue;
      if (!any) std::printf("\nAgainst their references (medians):\n");
      any = true;
      const double times = figure / reference;
      std::printf("  %-22s %9s = %6.2f x %-26s (%s); aim at most %g x: %s\n", r.figure, duration(figure).c_str(),
                  times, r.reference, duration(reference).c_str(), r.aim, times <= r.aim ? "met" : "not met");
    }
  }
  benchmark::Shutdown();
  return 0;
}
