// Playing the timeline against a plain loop over the same member functions,
// and Finalize against a stable sort of the same records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "qvcommon/qvts.h"

using namespace qvcommon;

namespace {

// A CClass subclass whose Tick only increments a counter and returns 0, so each call does almost
// no work and what is measured is the cost of reaching it.
struct CTicker : public CClass {
  int count = 0;
  int Tick(void*) {
    ++count;
    return 0;
  }
};

// Casts the CTicker member pointer to the base-class function type; calling it is only valid on
// objects that really are CTicker, which every object passed in this file is.
const QVEventFunction kTick = static_cast<QVEventFunction>(&CTicker::Tick);
const int kActive = 10000;

// The floor: the same 10,000 member functions called from a vector.
void BM_PlainLoopOverMemberFunctions(benchmark::State& state) {
  // The vector is sized once and never resized, so the addresses stored in calls stay valid for
  // the whole benchmark.
  std::vector<CTicker> objects(kActive);
  std::vector<std::pair<CClass*, QVEventFunction>> calls;
  for (auto& o : objects) calls.emplace_back(&o, kTick);
  for (auto _ : state) {
    // Calls through the pointer-to-member, as the manager does; ClobberMemory keeps the compiler
    // from dropping the count updates.
    for (const auto& c : calls) (c.first->*c.second)(nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}

void BM_UpdateAndCallFunctions(benchmark::State& state) {
  std::vector<CTicker> objects(kActive);
  CEventManager manager;
  for (int i = 0; i < kActive; ++i)
    manager.EventStart((unsigned char)(i % 8), &objects[i], kTick, (unsigned long)(i % 100), nullptr);
  manager.Finalize();
  // The first Update, at time 100, happens before timing; every start time lies before it.
  manager.Update(100);
  int time = 100;
  for (auto _ : state) {
    // The time grows by 1 each iteration, so each Update gets a later time than the one before.
    manager.Update(++time);
    manager.CallFunctions();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}

const int kRecords = 100000;

// 100,000 records of a long demo: starts on 8 layers, most of them stopped
// later, and once records, in script order (roughly ascending times).
void Record(CEventManager& manager, CTicker& object, std::mt19937& rng) {
  for (int i = 0; i < kRecords;) {
    // Times grow by 3 per record plus up to 1999 of jitter, so they are only roughly ascending: i
    // = 0 with jitter 1500 gives 1500, while i = 10 with jitter 0 gives 30.
    unsigned long time = (unsigned long)(i * 3 + rng() % 2000);
    unsigned char layer = (unsigned char)(rng() % 8);
    // About one record in three is a one-shot; the rest are starts, and about seven in eight of
    // those are followed by a stop.
    if (rng() % 3 == 0) {
      manager.EventOnce(layer, &object, kTick, time, nullptr);
      ++i;
    } else {
      int id = manager.EventStart(layer, &object, kTick, time, nullptr);
      ++i;
      // Checking i before the stop keeps the total at exactly kRecords when a start fills the last
      // slot.
      if (i < kRecords && rng() % 8 != 0) {
        // The stop time is 1 to 5000 after its start, so it always comes later than the start.
        manager.EventStop((unsigned short)id, time + 1 + rng() % 5000);
        ++i;
      }
    }
  }
}

void BM_StableSortOfTheRecords(benchmark::State& state) {
  CTicker object;
  std::mt19937 rng(1);
  std::vector<_sEvent> storage;
  storage.reserve(kRecords);
  {
    // The same records, held apart from a manager.
    for (int i = 0; i < kRecords; ++i)
      storage.emplace_back((unsigned char)(rng() % 8), (uint8_t)1, &object, kTick, (uint32_t)(i * 3 + rng() % 2000),
                           nullptr);
  }
  std::vector<_sEvent*> unsorted;
  for (auto& e : storage) unsorted.push_back(&e);
  std::vector<_sEvent*> records;
  for (auto _ : state) {
    state.PauseTiming();
    // Copying the unsorted order is left out of the timing, and each timed sort then starts from
    // the same unsorted input.
    records = unsorted;
    state.ResumeTiming();
    // A stable sort keeps records with equal times in the order they were added.
    std::stable_sort(records.begin(), records.end(),
                     [](const _sEvent* a, const _sEvent* b) { return a->time < b->time; });
    benchmark::DoNotOptimize(records.data());
  }
}

void BM_Finalize(benchmark::State& state) {
  CTicker object;
  for (auto _ : state) {
    state.PauseTiming();
    // Building and filling the manager, and deleting it, are paused, so only Finalize is timed.
    CEventManager* manager = new CEventManager;
    // Reseeding with 1 on each iteration gives every Finalize the same sequence of records.
    std::mt19937 rng(1);
    Record(*manager, object, rng);
    state.ResumeTiming();
    manager->Finalize();
    state.PauseTiming();
    delete manager;
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_PlainLoopOverMemberFunctions);
BENCHMARK(BM_UpdateAndCallFunctions);
BENCHMARK(BM_StableSortOfTheRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finalize)->Unit(benchmark::kMillisecond);
