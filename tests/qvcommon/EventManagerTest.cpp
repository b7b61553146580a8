// The event manager: calling order by layer and time, once records, stops,
// records added late, and playback checked against a literal model of the
// timeline's rules.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TempDirTest.h"
#include "qvcommon/Interrupt.h"
#include "qvcommon/qvts.h"

using namespace qvcommon;

namespace {

// An object whose timed function notes the parameter (a name) it was called with.
struct CRecorder : public CClass {
  // The parameters in the order of the calls.
  std::vector<std::string> calls;
  int Call(void* param) {
    calls.push_back(static_cast<const char*>(param));
    return 0;
  }
};

const QVEventFunction kCall = static_cast<QVEventFunction>(&CRecorder::Call);

// EventStart and EventOnce take a non-const parameter; CRecorder only reads it, so casting away
// const is enough.
char* Name(const char* name) { return const_cast<char*>(name); }

class EventManagerTest : public CTempDirTest {
 protected:
  // One frame: the names called, comma separated.
  std::string Frame(int time) {
    // Update applies every record due up to the given time; CallFunctions then calls the active
    // functions in list order.
    m_recorder.calls.clear();
    m_manager.Update(time);
    m_manager.CallFunctions();
    std::string out;
    for (const auto& c : m_recorder.calls) out += (out.empty() ? "" : ",") + c;
    return out;
  }

  // Start and Once return the id the manager gives the new record.
  int Start(int layer, unsigned long time, const char* name) {
    return m_manager.EventStart((unsigned char)layer, &m_recorder, kCall, time, Name(name));
  }
  int Once(int layer, unsigned long time, const char* name) {
    return m_manager.EventOnce((unsigned char)layer, &m_recorder, kCall, time, Name(name));
  }

  CRecorder m_recorder;
  CEventManager m_manager;
};

}  // namespace

// Lower layers are called first. Within a layer, the function that became active earlier comes
// first, and ties go by add order. At 1000, b1 (layer 1) leads and d2 follows a2 and c2. At 2500,
// e1 follows b1.
TEST_F(EventManagerTest, LayersAndArrivalDecideTheCallingOrder) {
  Start(2, 0, "a2");
  Start(1, 1000, "b1");
  Start(2, 0, "c2");
  Start(2, 1000, "d2");
  Start(1, 2000, "e1");
  m_manager.Finalize();
  EXPECT_EQ(Frame(0), "a2,c2") << "same time, same layer: added first, called first";
  EXPECT_EQ(Frame(999), "a2,c2");
  EXPECT_EQ(Frame(1000), "b1,a2,c2,d2");
  EXPECT_EQ(Frame(2500), "b1,e1,a2,c2,d2") << "a newcomer joins the end of its layer";
}

// The once record at 500 is due in the frame at 600 and is called only there, before s because
// layer 1 is lower than layer 5.
TEST_F(EventManagerTest, OnceRecordFiresInExactlyOneFrame) {
  Start(5, 0, "s");
  Once(1, 500, "o");
  m_manager.Finalize();
  EXPECT_EQ(Frame(400), "s");
  EXPECT_EQ(Frame(600), "o,s");
  EXPECT_EQ(Frame(700), "s");
  EXPECT_EQ(Frame(700), "s");
}

// The step to 5000 applies all four records before any call. o9 is called before s9 at the same
// layer and time because it was added first, and the once records are gone by 5001.
TEST_F(EventManagerTest, LargeStepAppliesEverythingDueBeforeAnyCall) {
  Once(3, 100, "once");
  Start(4, 900, "late");
  Once(9, 100, "o9");
  Start(9, 100, "s9");
  m_manager.Finalize();
  EXPECT_EQ(Frame(5000), "once,o9,late,s9");
  EXPECT_EQ(Frame(5001), "late,s9");
}

// Seven records are added and two stops are dropped, so five remain. The stop at 300 sorts after
// its start at the same time and removes it before any frame can call it.
TEST_F(EventManagerTest, StopsEndTheirStartOrAreDropped) {
  int ended = Start(1, 0, "ended");
  m_manager.EventStop((unsigned short)ended, 100);
  int early = Start(1, 200, "early-stop");
  m_manager.EventStop((unsigned short)early, 100);  // before its start: dropped
  int never = Start(1, 300, "never");
  m_manager.EventStop((unsigned short)never, 300);  // same time, added after: never runs
  m_manager.EventStop(65000, 50);                   // no such record: dropped
  m_manager.Finalize();
  EXPECT_EQ(m_manager.GetEventCount(), 5u);
  EXPECT_EQ(Frame(50), "ended");
  EXPECT_EQ(Frame(100), "");
  EXPECT_EQ(Frame(250), "early-stop");
  EXPECT_EQ(Frame(300), "early-stop");
  // Updating to an earlier time neither undoes nor replays records.
  EXPECT_EQ(Frame(100), "early-stop") << "time going back undoes nothing";
}

// A stop is a record of its own, with an id distinct from its target and from the next start.
TEST_F(EventManagerTest, EventStopReturnsAFreshId) {
  int start = Start(1, 0, "s");
  int stop = m_manager.EventStop((unsigned short)start, 10);
  EXPECT_NE(stop, -1);
  EXPECT_NE(stop, start);
  EXPECT_NE(Start(1, 0, "t"), stop);
}

TEST_F(EventManagerTest, EmptyTimelinePlaysNothing) {
  m_manager.Finalize();
  EXPECT_EQ(Frame(0), "");
  EXPECT_EQ(Frame(100000), "");
  // GetTime reports the last time passed to Update, even with no records.
  EXPECT_EQ(m_manager.GetTime(), 100000);
}

TEST_F(EventManagerTest, RecordsAddedAfterFinalizeWaitForTheNextFinalize) {
  Start(1, 0, "first");
  m_manager.Finalize();
  EXPECT_EQ(Frame(10), "first");
  Start(0, 20, "late");
  // GetPendingCount counts records added since the last Finalize. They play only after the next
  // Finalize, which puts late (layer 0) before first.
  EXPECT_EQ(m_manager.GetPendingCount(), 1u);
  EXPECT_EQ(Frame(30), "first");
  m_manager.Finalize();
  EXPECT_EQ(Frame(30), "late,first");
}

TEST_F(EventManagerTest, LayerChangeMovesTheFunctionAtItsTime) {
  int id = Start(5, 0, "mover");
  Start(3, 0, "fixed");
  // A successful layer change does not return -1. From 100 the mover sits in layer 1, so it is
  // called before fixed in layer 3.
  EXPECT_NE(m_manager.EventLayerChange((unsigned short)id, 1, 100), -1);
  m_manager.Finalize();
  EXPECT_EQ(Frame(50), "fixed,mover");
  EXPECT_EQ(Frame(100), "mover,fixed");
}

TEST_F(EventManagerTest, LayerChangeOfAnUnknownIdFailsAndLogs) {
  // An unknown id returns -1 and leaves the last error at QV_OK, but the error log gets the
  // unexpected-value text and a line naming the method and value. No record is added, so frame 200
  // is empty.
  EXPECT_EQ(m_manager.EventLayerChange(60001, 1, 100), -1);
  EXPECT_EQ(QVGetLastError(), QV_OK);
  EXPECT_EQ(ReadAll("DizizeDa.log"),
            "The systen encountered an unexpected value.\n"
            "CEventManager::EventLayerChange: value '60001' is invalid.\n");
  m_manager.Finalize();
  EXPECT_EQ(Frame(200), "");
}

TEST_F(EventManagerTest, RecordOfAnotherTypeIsReportedAndSkipped) {
  // CRawManager reaches the protected AddEvent to add a record of type 7. Finalize still returns
  // 0, reports the value in the last error and keeps the record in the count of two, but the
  // record never calls anything.
  struct CRawManager : public CEventManager {
    void AddRaw(uint8_t type) { AddEvent(new _sEvent(0, type, nullptr, nullptr, 5, nullptr)); }
  };
  CRawManager manager;
  manager.EventStart(1, &m_recorder, kCall, 0, Name("s"));
  manager.AddRaw(7);
  EXPECT_EQ(manager.Finalize(), 0);
  EXPECT_EQ(QVGetLastError(), QV_ERR_UNEXPECTED_VALUE);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "CEventManager::Finalize: value '7' is invalid.");
  EXPECT_EQ(manager.GetEventCount(), 2u);
  manager.Update(10);
  manager.CallFunctions();
  EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"s"});
}

// The third call raises the interrupt, so CallFunctions returns 1 after three calls. Once
// QVResetInterrupt has cleared it, the next CallFunctions runs all 1000 and returns 0, giving 1003
// in total.
TEST_F(EventManagerTest, ASignalStopsTheCallsOfAFrameBeforeTheNextOne) {
  // A frame of a thousand slow functions would end only after all of them.
  struct CSignaller : public CClass {
    int nCalls = 0;
    int Call(void*) {
      if (++nCalls == 3) QVRaiseInterrupt(15);
      return 0;
    }
  } signaller;
  for (int i = 0; i < 1000; ++i)
    m_manager.EventStart(1, &signaller, static_cast<QVEventFunction>(&CSignaller::Call), 0, nullptr);
  m_manager.Finalize();
  m_manager.Update(0);
  EXPECT_EQ(m_manager.CallFunctions(), 1);
  QVResetInterrupt();
  EXPECT_EQ(signaller.nCalls, 3);
  // Without a signal the frame is whole.
  EXPECT_EQ(m_manager.CallFunctions(), 0);
  EXPECT_EQ(signaller.nCalls, 1003);
}

TEST_F(EventManagerTest, ResetForgetsTheTimelineForARerun) {
  Start(1, 0, "old");
  m_manager.Finalize();
  EXPECT_EQ(Frame(10), "old");
  m_manager.Reset();
  EXPECT_EQ(m_manager.GetEventCount(), 0u);
  EXPECT_EQ(Frame(20), "");
  Start(1, 0, "new");
  m_manager.Finalize();
  EXPECT_EQ(Frame(20), "new");
}

namespace {

// The timeline's rules taken literally: the active list is walked for every
// record while finalizing, as the design describes it, with no shortcut. A
// stop looks for the element of the record last given its id when the stop
// was added (with ids that never repeat: the element carrying that id).
class CLiteralTimeline {
 public:
  // Each non-stop record is remembered by add order under its id, and a later one with the same id
  // replaces it. A stop takes the add order of the newest such record as its target. A stop for an
  // id never seen keeps target -1, matches no key and is dropped in Finalize.
  void Add(uint16_t id, uint8_t layer, uint8_t type, uint32_t time, const std::string& name) {
    int key = (int)m_records.size();
    int target = -1;
    if (type == QV_EVENT_STOP) {
      auto found = m_lastById.find(id);
      if (found != m_lastById.end()) target = found->second;
    } else {
      m_lastById[id] = key;
    }
    m_records.push_back({id, layer, type, time, name, key, target});
  }

  void Finalize() {
    // stable_sort keeps add order among equal times, which gives the "same time, added after"
    // rules.
    std::vector<SRecord> sorted = m_records;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SRecord& a, const SRecord& b) { return a.time < b.time; });
    // Node 0 is the end of the list and always exists; m_first equal to 0 means the list is empty.
    m_nodes.assign(1, SNode{-1, -1, -1});
    m_first = 0;
    // m_records is refilled in time order with the records that survive, and each node refers to
    // its record by that new index.
    m_records.clear();
    for (SRecord r : sorted) {
      if (r.type == QV_EVENT_STOP) {
        // A stop looks for its target in the list built so far. If the target is not there (not
        // yet started, already stopped or unknown), the stop is dropped; otherwise it notes the
        // node and unlinks it.
        int e = m_first;
        while (e != 0 && Rec(e).key != r.target) e = m_nodes[e].next;
        if (e == 0) continue;
        r.position = e;
        Unlink(e);
      } else {
        // The new element goes before the first element of a higher layer that is a start, or a
        // once record at the same time. Example: a layer 1 start meeting a layer 2 start is placed
        // in front of it.
        int e = m_first;
        while (e != 0) {
          const SRecord& other = Rec(e);
          if (r.layer < other.layer && (other.type == QV_EVENT_START || other.time == r.time)) break;
          e = m_nodes[e].next;
        }
        // The node refers to index m_records.size(), the index this record takes at the push_back
        // below.
        m_nodes.push_back({(int)m_records.size(), -1, -1});
        r.element = (int)m_nodes.size() - 1;
        r.position = e;
        LinkBefore(r.element, e);
      }
      m_records.push_back(r);
    }
    // After the build pass the list is emptied again. Playback starts with nothing active and
    // repeats, in time order, the links and unlinks worked out above.
    m_first = 0;
    m_nodes[0].prev = -1;
    m_cursor = 0;
  }

  std::string Frame(int time) {
    // Every record due up to this time is applied before any name is collected, as in the
    // large-step test.
    while (m_cursor < m_records.size() && m_records[m_cursor].time <= (uint32_t)time) {
      const SRecord& r = m_records[m_cursor++];
      if (r.type == QV_EVENT_STOP)
        Unlink(r.position);
      else
        LinkBefore(r.element, r.position);
    }
    std::string out;
    // next is read before a once element is unlinked, so the walk can go on past it.
    for (int e = m_first; e != 0;) {
      out += (out.empty() ? "" : ",") + Rec(e).name;
      int next = m_nodes[e].next;
      if (Rec(e).type == QV_EVENT_ONCE) Unlink(e);
      e = next;
    }
    return out;
  }

 private:
  struct SRecord {
    uint16_t id;
    uint8_t layer, type;
    uint32_t time;
    std::string name;
    int key, target;  // the add order of this record and of the one a stop ends
    // position is the node to link before, or for a stop the node to unlink; element is the
    // record's own node.
    int position = -1, element = -1;
  };
  struct SNode {
    int record, next, prev;
  };

  const SRecord& Rec(int node) const { return m_records[m_nodes[node].record]; }

  // A prev below 0 marks position as the first node, so e becomes m_first. Node 0 being the end
  // means position is always a real node.
  void LinkBefore(int e, int position) {
    m_nodes[e].prev = m_nodes[position].prev;
    m_nodes[e].next = position;
    if (m_nodes[position].prev >= 0)
      m_nodes[m_nodes[position].prev].next = e;
    else
      m_first = e;
    m_nodes[position].prev = e;
  }

  void Unlink(int e) {
    if (m_nodes[e].prev >= 0)
      m_nodes[m_nodes[e].prev].next = m_nodes[e].next;
    else
      m_first = m_nodes[e].next;
    // When e is the last element, its next is node 0, whose prev is updated like any other.
    m_nodes[m_nodes[e].next].prev = m_nodes[e].prev;
  }

  std::vector<SRecord> m_records;
  std::map<uint16_t, int> m_lastById;
  std::vector<SNode> m_nodes;  // node 0 is the end
  int m_first = 0;
  size_t m_cursor = 0;
};

}  // namespace

// Random timelines are compared frame by frame with the model. A small timeStep puts many records
// on the same times, and 256 layers uses the whole uint8_t range.
TEST_F(EventManagerTest, PlaybackMatchesTheLiteralRulesOnRandomTimelines) {
  struct {
    unsigned seed;
    int records;
    int layers;
    uint32_t timeStep;  // records fall on multiples of this
  } cases[] = {
      {1, 40, 3, 100}, {2, 300, 8, 50}, {3, 300, 2, 10}, {4, 2000, 8, 25}, {5, 2000, 256, 1},
  };
  for (const auto& c : cases) {
    std::mt19937 rng(c.seed);
    CEventManager manager;
    CLiteralTimeline literal;
    std::vector<std::string> names(c.records);
    std::vector<int> starts;
    for (int i = 0; i < c.records; ++i) {
      names[i] = std::to_string(i);
      uint8_t layer = (uint8_t)(rng() % c.layers);
      uint32_t time = (rng() % 100) * c.timeStep;
      // About 40% starts, 30% once records and 30% stops; a stop is drawn only once some start
      // exists, otherwise a once record is added.
      unsigned kind = rng() % 10;
      if (kind < 4) {
        int id = manager.EventStart(layer, &m_recorder, kCall, time, Name(names[i].c_str()));
        literal.Add((uint16_t)id, layer, QV_EVENT_START, time, names[i]);
        starts.push_back(id);
      } else if (kind < 7 || starts.empty()) {
        int id = manager.EventOnce(layer, &m_recorder, kCall, time, Name(names[i].c_str()));
        literal.Add((uint16_t)id, layer, QV_EVENT_ONCE, time, names[i]);
      } else {
        uint16_t target = (uint16_t)starts[rng() % starts.size()];
        manager.EventStop(target, time);
        // The model's stop handling ignores the layer and the name.
        literal.Add(target, 0, QV_EVENT_STOP, time, "");
      }
    }
    manager.Finalize();
    literal.Finalize();
    // From -1 the time mostly moves by 0 to timeStep, so frames repeat times. One step in four
    // jumps up to 20 times timeStep and passes many records at once.
    int time = -1;
    for (int frame = 0; frame < 150; ++frame) {
      time += (int)(rng() % 4 == 0 ? rng() % (20 * c.timeStep) : rng() % (c.timeStep + 1));
      m_recorder.calls.clear();
      manager.Update(time);
      manager.CallFunctions();
      std::string got;
      for (const auto& name : m_recorder.calls) got += (got.empty() ? "" : ",") + name;
      ASSERT_EQ(got, literal.Frame(time)) << "seed " << c.seed << " frame " << frame << " time " << time;
    }
  }
}

TEST_F(EventManagerTest, StopsEndTheirOwnStartWhenIdsRepeat) {
  // More than 65536 records: ids of long-lived starts come round again; each
  // stop still ends the start whose id it was given, never an older one.
  CEventManager manager;
  CLiteralTimeline literal;
  std::mt19937 rng(7);
  std::vector<std::string> names(70000);
  for (int i = 0; i < 70000; ++i) {
    names[i] = std::to_string(i);
    uint8_t layer = (uint8_t)(rng() % 4);
    // Each start falls on its own millisecond, and its stop comes 1 to 3 later.
    uint32_t time = (uint32_t)i;
    int id = manager.EventStart(layer, &m_recorder, kCall, time, Name(names[i].c_str()));
    literal.Add((uint16_t)id, layer, QV_EVENT_START, time, names[i]);
    // All but a few are ended soon; the few live on into the next round of ids.
    if (i % 5000 != 0) {
      uint32_t end = time + 1 + rng() % 3;
      manager.EventStop((uint16_t)id, end);
      literal.Add((uint16_t)id, 0, QV_EVENT_STOP, end, "");
    }
  }
  manager.Finalize();
  literal.Finalize();
  // Steps of up to 700 apply many starts and stops in one Update.
  for (int time = 0; time < 72000; time += 1 + (int)(rng() % 700)) {
    m_recorder.calls.clear();
    manager.Update(time);
    manager.CallFunctions();
    std::string got;
    for (const auto& name : m_recorder.calls) got += (got.empty() ? "" : ",") + name;
    ASSERT_EQ(got, literal.Frame(time)) << "time " << time;
  }
  m_recorder.calls.clear();
  // By 80000 every stop has passed; only starts with i a multiple of 5000 remain, 14 in all.
  manager.Update(80000);
  manager.CallFunctions();
  std::vector<std::string> longLived;
  for (int i = 0; i < 70000; i += 5000) longLived.push_back(std::to_string(i));
  // Calls come in layer order, not name order, so both sides are sorted before comparing.
  std::sort(m_recorder.calls.begin(), m_recorder.calls.end());
  std::sort(longLived.begin(), longLived.end());
  EXPECT_EQ(m_recorder.calls, longLived);
}
