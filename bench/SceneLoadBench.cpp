// Loading a scene file: parsing its JSON and building the scene from it.
//
// Goal: at most 0.4 µs per object at 10^4 objects and 0.5 µs at 10^5, and at most 2
// allocations per object. The scene is generated in memory in the shape of the game's own
// scenes (and written the way they are, indented by two): a canvas of nested groups of about
// ten, about two overlay components an object, buttons bound to script operations, and
// object and component references by path.
// The timed part is the load alone; the built scene is destroyed outside it.
#include <benchmark/benchmark.h>
#include <rapidjson/prettywriter.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Errors.h"
#include "engine/data/Json.h"
#include "engine/data/JsonTape.h"
#include "engine/data/SceneLoader.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneScript.h"


namespace {

// Allocations are counted only around one load (RapidJSON allocates with malloc, so the
// figures are the scene's, not the document's); timed loads take the allocator's plain path.
const bool kCountingOff = (bench::counting = false, true);

// A group's controller, shaped like the game's level scripts: references by path and
// operations for buttons to bind.
class BenchPanel : public ts::SceneScript {
 public:
  ts::Ref<ts::SceneObject> back;
  ts::Ref<ts::ScreenText> title;
  ts::Ref<ts::ScreenRect> frame;
  int32_t slot = 0;

  void Open() {}
  void Close() {}
  static void describe(ts::ClassBinder<BenchPanel>& d) {
    d.field("back", &BenchPanel::back)
        .field("title", &BenchPanel::title)
        .field("frame", &BenchPanel::frame)
        .field("slot", &BenchPanel::slot).optional()
        .op("Open", &BenchPanel::Open)
        .op("Close", &BenchPanel::Close);
  }
};

}  // namespace

TAPSTORY_CLASS(BenchPanel)

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

constexpr const char* kFile = "bench.json";
constexpr size_t kFanout = 10;
const char* const kSprites[] = {"panel",  "bubbleIn", "bubbleOut", "answer",
                                "avatar", "photo",    "bar",       "dim"};

// Writes a scene of exactly `objects` objects: a "Level" root with a controller, and a
// "Canvas" root whose subtree holds the rest, `fanout` children at most per parent.
class SceneWriter {
 public:
  SceneWriter(size_t objects, size_t fanout) : fanout_(fanout) {
    w_.SetIndent(' ', 2);
    w_.StartObject();
    w_.Key("scene");
    w_.String("bench");
    assets();
    w_.Key("objects");
    w_.StartArray();
    w_.StartObject();
    key("name", "Level");
    w_.Key("components");
    w_.StartArray();
    panel("Canvas", "Canvas#ScreenText", "Canvas", 0);
    w_.EndArray();
    w_.EndObject();
    ++made_;
    node("", "Canvas", 0, objects - 1);
    w_.EndArray();
    w_.EndObject();
  }
  std::string text() const { return {buf_.GetString(), buf_.GetSize()}; }

 private:
  void key(const char* k, const std::string& v) {
    w_.Key(k);
    w_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
  }
  void ints(const char* k, std::initializer_list<int> v) {
    w_.Key(k);
    w_.StartArray();
    for (int x : v) w_.Int(x);
    w_.EndArray();
  }
  void assets() {
    w_.Key("assets");
    w_.StartObject();
    w_.Key("sprites");
    w_.StartObject();
    for (const char* s : kSprites) {
      w_.Key(s);
      w_.StartObject();
      w_.Key("color");
      w_.StartArray();
      for (double c : {0.36, 0.3, 0.62, 1.0}) w_.Double(c);
      w_.EndArray();
      w_.EndObject();
    }
    w_.EndObject();
    w_.EndObject();
  }

  void component(const char* type) {
    w_.StartObject();
    key("type", type);
  }
  void rect(size_t i) {
    component("ScreenRect");
    ints("position", {static_cast<int>(100 + i % 9 * 100), static_cast<int>(200 + i % 17 * 100), 0});
    ints("size", {560, 110});
    w_.EndObject();
  }
  void image(size_t i, bool filled) {
    component("ScreenImage");
    key("sprite", kSprites[i % std::size(kSprites)]);
    if (filled) {
      w_.Key("filled");
      w_.Bool(true);
      w_.Key("fillAmount");
      w_.Double(0.5);
    }
    w_.EndObject();
  }
  void label(const std::string& text) {
    component("ScreenText");
    key("text", text);
    w_.EndObject();
  }
  void button(const std::string& groupPath) {
    component("Button");
    w_.Key("onClick");
    w_.StartArray();
    std::string open = groupPath + "#BenchPanel.Open";
    w_.String(open.data(), static_cast<rapidjson::SizeType>(open.size()));
    w_.String("Level#BenchPanel.Close");
    w_.EndArray();
    w_.EndObject();
  }
  void panel(const std::string& back, const std::string& title, const std::string& frame,
             size_t slot) {
    component("BenchPanel");
    key("back", back);
    key("title", title);
    key("frame", frame);
    w_.Key("slot");
    w_.Int(static_cast<int>(slot));
    w_.EndObject();
  }

  // `budget` counts this object and everything below it.
  void node(const std::string& parentPath, const std::string& name, size_t index, size_t budget) {
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const size_t below = budget - 1;
    const size_t n = below < fanout_ ? below : fanout_;
    ++made_;
    w_.StartObject();
    key("name", name);
    if (n > 0) {
      // A group: a panel with a header, like the phone's chat and answer panels.
      if (index % 4 == 3) {
        w_.Key("active");
        w_.Bool(false);
      }
      w_.Key("components");
      w_.StartArray();
      rect(index);
      label("Group " + std::to_string(index));
      // The first child always carries a ScreenText; half of the references name the class.
      std::string first = path + "/" + childName(below / n + (below % n > 0), 0);
      panel(parentPath.empty() ? path : parentPath, index % 2 ? first : first + "#ScreenText",
            index % 2 ? path : path + "#ScreenRect", index);
      w_.EndArray();
      w_.Key("children");
      w_.StartArray();
      for (size_t i = 0; i < n; ++i) {
        size_t b = below / n + (i < below % n);
        node(path, childName(b, i), i, b);
      }
      w_.EndArray();
    } else {
      leaf(parentPath, index);
    }
    w_.EndObject();
  }
  static std::string childName(size_t budget, size_t i) {
    return (budget > 1 ? "Group" : "Item") + std::to_string(i);
  }

  void leaf(const std::string& groupPath, size_t i) {
    switch (i % 5) {
      case 0:  // a chat line
        w_.Key("components");
        w_.StartArray();
        rect(i);
        label("Message " + std::to_string(made_) + ": see you at six?");
        w_.EndArray();
        break;
      case 1:  // a photo that fills in
        ints("position", {0, static_cast<int>(i), 0});
        w_.Key("components");
        w_.StartArray();
        rect(i);
        image(i, true);
        w_.EndArray();
        break;
      case 2:  // an answer button
        w_.Key("components");
        w_.StartArray();
        rect(i);
        image(i, false);
        label("On my way home!");
        button(groupPath);
        w_.EndArray();
        break;
      case 3:  // a bubble shown later
        w_.Key("active");
        w_.Bool(false);
        key("tag", "Bubble");
        w_.Key("components");
        w_.StartArray();
        rect(i);
        image(i, false);
        w_.EndArray();
        break;
      default:  // a waypoint
        key("tag", "Marker");
        ints("position", {static_cast<int>(i), 1, -4});
        break;
    }
  }

  size_t fanout_;
  size_t made_ = 0;
  rapidjson::StringBuffer buf_;
  Writer w_{buf_};
};

// Generated once per shape and size: repetitions reuse it.
const std::string& sceneText(size_t objects, size_t fanout) {
  static std::map<std::pair<size_t, size_t>, std::string> cache;
  auto [it, fresh] = cache.try_emplace({objects, fanout});
  if (fresh) it->second = SceneWriter(objects, fanout).text();
  return it->second;
}

struct Census {
  size_t objects = 0;
  size_t components = 0;
};
Census census(const ts::Scene& scene) {
  Census c;
  scene.visit([&](ts::SceneObject& o) {
    ++c.objects;
    c.components += o.components().size();
  });
  return c;
}

// Pages the process has been given so far: a load's fresh memory costs one fault per 4 KB.
long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writing more than the last-level cache holds: what a load reads and writes next comes from
// memory, as a file read long before and a scene freed long before would.
void evictCaches() {
  static std::vector<char> junk(96u << 20);
  // A byte a line, by plain stores: memset writes this much past the caches.
  for (size_t i = 0; i < junk.size(); i += 64) ++junk[i];
  benchmark::DoNotOptimize(junk.data());
  benchmark::ClobberMemory();
}

void loadScene(benchmark::State& state, size_t fanout, bool cold = false) {
  const auto n = static_cast<size_t>(state.range(0));
  const std::string& text = sceneText(n, fanout);
  ts::Engine engine{ts::EngineOptions{}};

  // One load first, counted: it must succeed and hold every object.
  std::unique_ptr<ts::Scene> scene;
  bench::allocations = bench::liveBytes = 0;
  bench::counting = true;
  try {
    scene = ts::SceneLoader::load(engine, kFile, text, 1);
  } catch (const ts::LoadError& e) {
    bench::counting = false;
    state.SkipWithError(e.messages().front().c_str());
    return;
  }
  bench::counting = false;
  const long long allocs = bench::allocations;
  const long long heapBytes = bench::liveBytes;
  const Census built = census(*scene);
  if (built.objects != n) {
    state.SkipWithError("the scene does not hold the objects written");
    return;
  }
  scene.reset();

  double seconds = 0.0;
  long faults = 0;
  for (auto _ : state) {
    if (cold) evictCaches();
    const long faults0 = minorFaults();
    auto t0 = std::chrono::steady_clock::now();
    scene = ts::SceneLoader::load(engine, kFile, text, 1);
    double s = secondsSince(t0);
    faults += minorFaults() - faults0;
    state.SetIterationTime(s);
    seconds += s;
    scene.reset();
  }
  // Loaded again after loads and unloads, do the objects still lie in the order they are
  // made? Scrambled, a large scene's load misses the cache more.
  scene = ts::SceneLoader::load(engine, kFile, text, 1);
  size_t ascending = 0;
  const ts::SceneObject* previous = nullptr;
  scene->visit([&](ts::SceneObject& o) {
    ascending += previous && &o > previous;
    previous = &o;
  });
  scene.reset();
  const double objects = static_cast<double>(state.iterations()) * static_cast<double>(n);
  const double dn = static_cast<double>(n);
  state.counters["objects"] = dn;
  state.counters["objects_in_address_order"] = static_cast<double>(ascending) / (dn - 1);
  state.counters["ns_per_object"] = seconds * 1e9 / objects;
  state.counters["us_per_object"] = seconds * 1e6 / objects;
  state.counters["components_per_object"] = static_cast<double>(built.components) / dn;
  state.counters["file_B_per_object"] = static_cast<double>(text.size()) / dn;
  state.counters["heap_B_per_object"] = static_cast<double>(heapBytes) / dn;
  state.counters["allocs_per_object"] = static_cast<double>(allocs) / dn;
  state.counters["page_faults_per_object"] = static_cast<double>(faults) / objects;
}

void BM_LoadScene(benchmark::State& state) { loadScene(state, kFanout); }
BENCHMARK(BM_LoadScene)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same with the caches emptied before each load. Repeated, a load of 10^4 objects finds
// its file (8 MB), tape and freed scene in the last-level cache; one of 10^5 (93 MB) never
// does: this one compares the two sizes on equal terms.
void BM_LoadSceneCold(benchmark::State& state) { loadScene(state, kFanout, true); }
BENCHMARK(BM_LoadSceneCold)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Times `parse(doc, text)` on a fresh document per iteration, freeing included (a load
// frees its document too).
template <class Parse>
void timeParse(benchmark::State& state, Parse parse) {
  const auto n = static_cast<size_t>(state.range(0));
  const std::string& text = sceneText(n, kFanout);
  double seconds = 0.0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      ts::JsonDocument doc;
      parse(doc, text);
      benchmark::DoNotOptimize(doc.IsObject());
    }
    double s = secondsSince(t0);
    state.SetIterationTime(s);
    seconds += s;
  }
  const double objects = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["objects"] = static_cast<double>(n);
  state.counters["ns_per_object"] = seconds * 1e9 / objects;
  state.counters["us_per_object"] = seconds * 1e6 / objects;
  state.counters["MB_per_s"] = static_cast<double>(text.size()) * state.iterations() / seconds / 1e6;
}

// The JSON parse alone: the rest of a load is building the scene.
void BM_ParseScene(benchmark::State& state) {
  timeParse(state, [](ts::JsonDocument& doc, const std::string& text) { ts::parseJson(doc, text, kFile); });
}
BENCHMARK(BM_ParseScene)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// RapidJSON's own parse with parseJson's flags but no nesting limit: the difference from
// BM_ParseScene is what the limit's handler costs.
void BM_ParseSceneParserOnly(benchmark::State& state) {
  timeParse(state, [](ts::JsonDocument& doc, const std::string& text) {
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  });
}
BENCHMARK(BM_ParseSceneParserOnly)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The one-pass reader a load starts with: the file into a tape of tokens, no DOM; or the
// same reading handed to the tape's worker with nothing walking it, which is what the
// hand-over and the other thread cost a load that does walk it meanwhile.
void timeTapeReading(benchmark::State& state, bool onWorker) {
  const auto n = static_cast<size_t>(state.range(0));
  const std::string& text = sceneText(n, kFanout);
  ts::JsonTape tape;
  if (onWorker) tape.setWorkerFrom(0);
  double seconds = 0.0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // readAll reads in one slice, so never on the worker.
    const bool ok = onWorker ? tape.read(text) && tape.finish() : tape.readAll(text);
    double s = secondsSince(t0);
    if (!ok) {
      state.SkipWithError("the tape does not take the file");
      return;
    }
    state.SetIterationTime(s);
    seconds += s;
  }
  const double objects = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["objects"] = static_cast<double>(n);
  state.counters["ns_per_object"] = seconds * 1e9 / objects;
  state.counters["MB_per_s"] = static_cast<double>(text.size()) * state.iterations() / seconds / 1e6;
}

void BM_ReadSceneTape(benchmark::State& state) { timeTapeReading(state, false); }
BENCHMARK(BM_ReadSceneTape)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadSceneTapeOnWorker(benchmark::State& state) { timeTapeReading(state, true); }
BENCHMARK(BM_ReadSceneTapeOnWorker)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Every item under one parent, as a long scrolling list would be: shows what sibling
// lookups cost when a parent has thousands of children.
void BM_LoadFlatScene(benchmark::State& state) {
  loadScene(state, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_LoadFlatScene)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
