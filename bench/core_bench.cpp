// Cost of the event bus and of the tween facility per frame, with heap
// allocations counted per operation (the goal is none in steady state), each beside the
// plain loop it is measured against: a delegate array called in order, and a loop over
// structs that eases a value the way a float tween does. Also the cost of making a tween.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/tween/tween.h"

namespace {

struct Sink : Component {
    TARVO_COMPONENT("Bench::Sink")
public:
    int hits = 0;
    void OnEvent(const Core::EventArgs& e) { hits += e.Int(1); }
};

void BM_Notify(benchmark::State& state) {
    Engine engine;
    auto& bus = Core::EventMgr::Ins();
    bus.UnRegHandler(Core::EOrder::OnUpdateRemainderDuration);
    std::vector<Sink*> sinks;
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = engine.GetScene().CreateNode("sink")->AddComponent<Sink>();
        bus.RegHandler(Core::EOrder::OnUpdateRemainderDuration,
                       Core::EventHandler::Bind(s, &Sink::OnEvent));
        sinks.push_back(s);
    }
    const auto args = Core::EventArgs::Of(12.5f, 1);
    bus.Notify(Core::EOrder::OnUpdateRemainderDuration, args);  // warm-up
    uint64_t before = AllocCounter::Count();
    for (auto _ : state) bus.Notify(Core::EOrder::OnUpdateRemainderDuration, args);
    uint64_t allocs = AllocCounter::Count() - before;
    state.counters["allocs_per_notify"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(sinks[0]->hits);
    bus.UnRegHandler(Core::EOrder::OnUpdateRemainderDuration);
}
BENCHMARK(BM_Notify)->Arg(1)->Arg(4)->Arg(16);

// What Notify is compared with: the same handlers in a plain array, called in order.
void BM_DelegateArray(benchmark::State& state) {
    Engine engine;
    std::vector<Core::EventHandler> handlers;
    std::vector<Sink*> sinks;
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = engine.GetScene().CreateNode("sink")->AddComponent<Sink>();
        handlers.push_back(Core::EventHandler::Bind(s, &Sink::OnEvent));
        sinks.push_back(s);
    }
    const auto args = Core::EventArgs::Of(12.5f, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(handlers.data());
        for (const auto& h : handlers)
            if (h) h(args);
    }
    benchmark::DoNotOptimize(sinks[0]->hits);
}
BENCHMARK(BM_DelegateArray)->Arg(1)->Arg(4)->Arg(16);

void BM_ThousandTweensPerFrame(benchmark::State& state) {
    Engine engine;
    std::vector<float> values(1000, 0.0f);
    for (size_t i = 0; i < values.size(); ++i)
        Tweens::To([&values, i] { return values[i]; }, [&values, i](float v) { values[i] = v; },
                   1.0f, 1e9f);
    TweenManager& tweens = TweenManager::Instance();
    tweens.Update(0.016f, 0.016f);  // every tween has started
    uint64_t before = AllocCounter::Count();
    for (auto _ : state) tweens.Update(0.016f, 0.016f);
    uint64_t allocs = AllocCounter::Count() - before;
    state.counters["allocs_per_tween_step"] = benchmark::Counter(
        static_cast<double>(allocs) / static_cast<double>(state.iterations() * values.size()));
    state.counters["tween_steps"] = benchmark::Counter(
        static_cast<double>(state.iterations() * values.size()), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(values[0]);
}
BENCHMARK(BM_ThousandTweensPerFrame);

// What the tween step is compared with: a loop over plain structs advancing time and
// writing the eased value, for as many values.
void BM_ThousandStructsPerFrame(benchmark::State& state) {
    struct Animated {
        float start, end, elapsed, duration;
        float* target;
    };
    std::vector<float> values(1000, 0.0f);
    std::vector<Animated> items;
    for (float& v : values) items.push_back({0.0f, 1.0f, 0.0f, 1e9f, &v});
    for (auto _ : state) {
        for (Animated& a : items) {
            a.elapsed += 0.016f;
            float t = std::min(a.elapsed / a.duration, 1.0f);
            *a.target = a.start + (a.end - a.start) * EaseValue(Ease::OutQuad, t);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tween_steps"] = benchmark::Counter(
        static_cast<double>(state.iterations() * values.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandStructsPerFrame);

// Making a tween and running it to its end, as a countdown or a coin count does when an event
// starts one: callbacks that hold a shared record, the way the game's number tweens do.
void BM_TweenMadeAndFinished(benchmark::State& state) {
    Engine engine;
    auto value = std::make_shared<float>(0.0f);
    TweenManager& tweens = TweenManager::Instance();
    auto once = [&] {
        Tweens::To([value] { return *value; }, [value](float v) { *value = v; }, 1.0f, 0.0f)
            .OnComplete([value] { *value += 1; });
        tweens.Update(0.016f, 0.016f);
    };
    once();  // warm-up: the lists and the pool have room
    uint64_t before = AllocCounter::Count();
    for (auto _ : state) once();
    uint64_t allocs = AllocCounter::Count() - before;
    state.counters["allocs_per_tween"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(*value);
}
BENCHMARK(BM_TweenMadeAndFinished);

}  // namespace
