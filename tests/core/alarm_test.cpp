// The alarm queue: order among alarms due at the same clock, re-setting from a
// callback, lateness, cancelling, the full queue, the time warp, and a long
// randomized run against a reference model written separately below.
#include "core/alarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "support/log_capture.h"

namespace {

constexpr int kAlarms = 300;  // more than the queue can hold

// Callbacks carry no context, so each alarm of the harness gets its own
// trampoline that reports its number.
class Harness;
Harness *g_harness = nullptr;

class Harness {
 public:
  alarm_queue queue{};
  alarm_entry alarms[kAlarms]{};
  std::vector<std::pair<int, uint32_t>> fired;  // (alarm, cycles late), in dispatch order
  std::function<void(int, uint32_t)> on_fire;   // default: cancel the alarm
  uint32_t now = 0;

  void fire(int n, uint32_t late) {
    fired.emplace_back(n, late);
    if (on_fire)
      on_fire(n, late);
    else
      alarm_cancel(&alarms[n]);
  }
  void run(uint32_t clk) {
    now = clk;
    alarm_queue_run_due(&queue, clk);
  }
  alarm_entry *operator[](int n) { return &alarms[n]; }
};

template <int N>
void trampoline(uint32_t late) {
  g_harness->fire(N, late);
}
template <size_t... I>
constexpr std::array<alarm_callback, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
  return {&trampoline<static_cast<int>(I)>...};
}
constexpr auto kTrampolines = make_trampolines(std::make_index_sequence<kAlarms>{});

using Fired = std::vector<std::pair<int, uint32_t>>;

using trel_test::LogCapture;

class AlarmTest : public testing::Test {
 protected:
  void SetUp() override {
    g_harness = &h;
    alarm_queue_setup(&h.queue, "MainCPU");
    for (int i = 0; i < kAlarms; i++) {
      std::string name = "A" + std::to_string(i);
      alarm_entry_setup(&h.alarms[i], &h.queue, name.c_str(), kTrampolines[i]);
    }
  }
  void TearDown() override {
    alarm_queue_free(&h.queue);  // static records: only names are released
    g_harness = nullptr;
  }
  Harness h;
};

TEST_F(AlarmTest, SetUpState) {
  EXPECT_STREQ(h.queue.name, "MainCPU");
  EXPECT_EQ(h.queue.count, 0u);
  EXPECT_EQ(h.queue.next_clk, 0xFFFFFFFFu);
  EXPECT_EQ(h.queue.next_idx, -1);
  EXPECT_STREQ(h[7]->name, "A7");
  EXPECT_EQ(h[7]->pending_idx, -1);
  // The list holds every alarm, newest first.
  EXPECT_EQ(h.queue.alarms, h[kAlarms - 1]);
  EXPECT_EQ(h[kAlarms - 1]->prev, nullptr);
  EXPECT_EQ(h[kAlarms - 1]->next, h[kAlarms - 2]);
  EXPECT_EQ(h[0]->next, nullptr);
}

TEST_F(AlarmTest, PassedClockFiresAtNextDispatchWithLateness) {
  alarm_set(h[0], 100);
  h.run(99);
  EXPECT_TRUE(h.fired.empty());
  h.run(130);
  EXPECT_EQ(h.fired, (Fired{{0, 30}}));
  // An alarm set behind the clock runs at the next dispatch with the difference.
  alarm_set(h[1], 50);
  h.run(130);
  EXPECT_EQ(h.fired, (Fired{{0, 30}, {1, 80}}));
  EXPECT_EQ(h.queue.count, 0u);
}

TEST_F(AlarmTest, NothingPendingRunsNothingEvenAtTheLastClock) {
  h.run(0xFFFFFFFFu);
  EXPECT_TRUE(h.fired.empty());
  alarm_set(h[0], 0xFFFFFFFFu);
  EXPECT_EQ(h.queue.next_idx, 0);  // cached although not "strictly earlier" than none
  h.run(0xFFFFFFFEu);
  EXPECT_TRUE(h.fired.empty());
  h.run(0xFFFFFFFFu);
  EXPECT_EQ(h.fired, (Fired{{0, 0}}));
  EXPECT_EQ(h.queue.next_idx, -1);
}

TEST_F(AlarmTest, CallbackRunsWhileItsAlarmIsStillPending) {
  alarm_set(h[3], 10);
  int32_t seen = -2;
  h.on_fire = [&](int n, uint32_t) {
    seen = h[n]->pending_idx;
    alarm_cancel(h[n]);
  };
  h.run(10);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(h[3]->pending_idx, -1);
}

TEST_F(AlarmTest, SameClockFirstSetRunsFirstAndOtherRunsInSameDispatch) {
  alarm_set(h[0], 100);  // A
  alarm_set(h[1], 100);  // B: equal clock does not take A's place
  EXPECT_EQ(h.queue.next_idx, 0);
  h.on_fire = [&](int n, uint32_t) {
    if (n == 0)
      alarm_set(h[0], 200);
    else
      alarm_cancel(h[n]);
  };
  h.run(100);
  EXPECT_EQ(h.fired, (Fired{{0, 0}, {1, 0}}));
  EXPECT_EQ(h.queue.next_clk, 200u);
  EXPECT_EQ(h.queue.next_idx, 0);
}

// The next-due alarm re-sets itself from its callback to the clock of another
// pending alarm: the pair with the higher index runs first.
TEST_F(AlarmTest, ResetToEqualClockHigherIndexWins) {
  struct Case {
    bool self_first;  // the re-set alarm holds index 0, the other index 1
    Fired expected;
  };
  const Case cases[] = {
      {true, {{0, 0}, {1, 0}, {0, 0}}},   // self at 0, other at 1: other first
      {false, {{0, 0}, {0, 0}, {1, 0}}},  // other at 0, self at 1: self first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.self_first);
    h.fired.clear();
    if (c.self_first) {
      alarm_set(h[0], 100);
      alarm_set(h[1], 150);
    } else {
      alarm_set(h[1], 150);
      alarm_set(h[0], 100);
    }
    int self_runs = 0;
    h.on_fire = [&](int n, uint32_t) {
      if (n == 0 && self_runs++ == 0)
        alarm_set(h[0], 150);
      else
        alarm_cancel(h[n]);
    };
    h.run(100);
    h.run(150);
    EXPECT_EQ(h.fired, c.expected);
  }
}

TEST_F(AlarmTest, MovingAPendingPairToTheNextClockDoesNotTakeItsPlace) {
  alarm_set(h[0], 100);
  alarm_set(h[1], 200);
  alarm_set(h[1], 100);  // same clock as the next-due pair: no rescan
  EXPECT_EQ(h.queue.next_idx, 0);
  alarm_set(h[1], 99);  // earlier: it becomes the next-due pair
  EXPECT_EQ(h.queue.next_idx, 1);
  EXPECT_EQ(h.queue.next_clk, 99u);
  alarm_set(h[1], 300);  // the next-due pair moves later: rescan
  EXPECT_EQ(h.queue.next_idx, 0);
  EXPECT_EQ(h.queue.next_clk, 100u);
  EXPECT_EQ(h.queue.pending[1].clk, 300u);
  EXPECT_EQ(h.queue.count, 2u);
}

TEST_F(AlarmTest, CancelRules) {
  alarm_set(h[0], 300);
  alarm_set(h[1], 100);
  alarm_set(h[2], 200);
  alarm_set(h[3], 150);
  ASSERT_EQ(h.queue.next_idx, 1);

  // Not pending: nothing changes.
  alarm_queue before = h.queue;
  alarm_cancel(h[9]);
  EXPECT_EQ(h.queue.count, before.count);
  EXPECT_EQ(h.queue.next_idx, before.next_idx);
  EXPECT_EQ(h.queue.next_clk, before.next_clk);
  EXPECT_EQ(h[9]->pending_idx, -1);

  // Cancelling the next-due pair: the last pair moves into its slot and the
  // earliest of the others becomes next.
  alarm_cancel(h[1]);
  EXPECT_EQ(h[1]->pending_idx, -1);
  EXPECT_EQ(h.queue.count, 3u);
  EXPECT_EQ(h.queue.pending[1].alarm, h[3]);
  EXPECT_EQ(h[3]->pending_idx, 1);
  EXPECT_EQ(h.queue.next_clk, 150u);
  EXPECT_EQ(h.queue.next_idx, 1);

  // The next-due pair is the last one and moves: the next index follows it.
  alarm_set(h[2], 50);  // h[2] is in slot 2, the last
  ASSERT_EQ(h.queue.next_idx, 2);
  alarm_cancel(h[0]);  // slot 0
  EXPECT_EQ(h.queue.pending[0].alarm, h[2]);
  EXPECT_EQ(h[2]->pending_idx, 0);
  EXPECT_EQ(h.queue.next_idx, 0);
  EXPECT_EQ(h.queue.next_clk, 50u);

  // Cancelling the last pending alarms.
  alarm_cancel(h[2]);
  alarm_cancel(h[3]);
  EXPECT_EQ(h.queue.count, 0u);
  EXPECT_EQ(h.queue.next_clk, 0xFFFFFFFFu);
  EXPECT_EQ(h.queue.next_idx, -1);
  EXPECT_EQ(h[3]->pending_idx, -1);
  h.run(0xFFFFFFF0u);
  EXPECT_TRUE(h.fired.empty());
}

TEST_F(AlarmTest, FullQueueLogsAndDropsThe257thAlarm) {
  LogCapture log;
  ASSERT_TRUE(log.ok());
  for (int i = 0; i < 256; i++) alarm_set(h[i], 1000u + static_cast<uint32_t>(i));
  alarm_set(h[256], 5);
  EXPECT_EQ(h.queue.count, 256u);
  EXPECT_EQ(h[256]->pending_idx, -1);
  EXPECT_EQ(h.queue.next_clk, 1000u);
  EXPECT_EQ(h.queue.next_idx, 0);
  // Moving an alarm that is already pending still works on a full queue.
  alarm_set(h[255], 7);
  EXPECT_EQ(h.queue.next_clk, 7u);
  EXPECT_EQ(h.queue.next_idx, 255);
  EXPECT_EQ(log.text(), "Error: alarm_set(): Too many alarms set!\n\n");

  // With a slot free again (the last pair moves into slot 0) the alarm can be set.
  alarm_cancel(h[0]);
  EXPECT_EQ(h[255]->pending_idx, 0);
  EXPECT_EQ(h.queue.next_idx, 0);
  alarm_set(h[256], 5);
  EXPECT_EQ(h[256]->pending_idx, 255);
  EXPECT_EQ(h.queue.next_idx, 255);
  EXPECT_EQ(h.queue.next_clk, 5u);
}

TEST_F(AlarmTest, ShiftMovesEveryPendingClockAndKeepsTheOrder) {
  alarm_set(h[0], 1100);
  alarm_set(h[1], 1050);
  alarm_set(h[2], 1070);
  alarm_queue_shift_clocks(&h.queue, 1000, 0);
  EXPECT_EQ(h.queue.next_clk, 1050u);
  alarm_queue_shift_clocks(&h.queue, 1000, -1);
  EXPECT_EQ(h.queue.pending[0].clk, 100u);
  EXPECT_EQ(h.queue.pending[1].clk, 50u);
  EXPECT_EQ(h.queue.pending[2].clk, 70u);
  EXPECT_EQ(h.queue.next_clk, 50u);
  EXPECT_EQ(h.queue.next_idx, 1);
  alarm_queue_shift_clocks(&h.queue, 5, 1);
  EXPECT_EQ(h.queue.next_clk, 55u);
  alarm_queue_shift_clocks(&h.queue, 5, -3);
  h.run(200);
  EXPECT_EQ(h.fired, (Fired{{1, 150}, {2, 130}, {0, 100}}));

  // 32-bit wrap-around; an empty queue keeps "none pending".
  alarm_set(h[0], 10);
  alarm_queue_shift_clocks(&h.queue, 20, -1);
  EXPECT_EQ(h.queue.next_clk, 0xFFFFFFF6u);
  alarm_cancel(h[0]);
  alarm_queue_shift_clocks(&h.queue, 20, -1);
  alarm_queue_shift_clocks(&h.queue, 20, 1);
  EXPECT_EQ(h.queue.next_clk, 0xFFFFFFFFu);
  EXPECT_EQ(h.queue.next_idx, -1);
}

void count_call(uint32_t) {}

TEST(AlarmLifetime, CreatedAndStaticRecordsAreReleasedCorrectly) {
  alarm_queue *q = alarm_queue_create("DRIVE#8");
  EXPECT_STREQ(q->name, "DRIVE#8");
  EXPECT_EQ(q->next_idx, -1);
  alarm_entry fixed{};
  alarm_entry_setup(&fixed, q, "fixed", count_call);
  alarm_entry *a = alarm_entry_create(q, "a", count_call);
  alarm_entry *b = alarm_entry_create(q, "b", count_call);
  alarm_entry *c = alarm_entry_create(q, "c", count_call);
  ASSERT_EQ(q->alarms, c);
  alarm_set(a, 30);
  alarm_set(b, 10);
  alarm_set(c, 20);
  alarm_set(&fixed, 40);

  // Freeing a pending alarm cancels it (the last pair moves into its slot).
  alarm_entry_free(b);
  EXPECT_EQ(q->count, 3u);
  EXPECT_EQ(q->pending[1].alarm, &fixed);
  EXPECT_EQ(fixed.pending_idx, 1);
  EXPECT_EQ(q->next_clk, 20u);
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);

  // Freeing the head moves the head on.
  alarm_entry_free(c);
  EXPECT_EQ(q->alarms, a);
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_EQ(q->next_clk, 30u);

  // The queue frees the created alarm and the names; the static record stays.
  alarm_queue_free(q);
  EXPECT_EQ(fixed.pending_idx, -1);
  EXPECT_EQ(fixed.name, nullptr);
}

// ---------------------------------------------------------------------------
// Randomized run against a reference model.
//
// The model keeps the pending pairs in a plain vector in slot order, moves the
// last pair into a cancelled slot, caches the earliest pair with the same rules
// (a strictly earlier new pair takes over, a scan picks "<=" so the highest
// index wins), and replays the operations the real callbacks made.

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {  // splitmix64: the same sequence on every platform
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

 private:
  uint64_t s_;
};

struct Op {
  bool set;  // else cancel
  int alarm;
  uint32_t clk;
};

struct Fire {
  int alarm;
  uint32_t late;
  std::vector<Op> ops;  // what the callback did, in order
};

class Model {
 public:
  explicit Model(int alarms) : slot_of_(static_cast<size_t>(alarms), -1) {}

  void set(int a, uint32_t clk) {
    int s = slot_of_[static_cast<size_t>(a)];
    if (s >= 0) {
      slots_[static_cast<size_t>(s)].second = clk;
      if (clk < next_clk_ || s == next_slot_) scan();
      return;
    }
    if (slots_.size() == 256) {
      full_events_++;
      return;
    }
    slots_.emplace_back(a, clk);
    slot_of_[static_cast<size_t>(a)] = static_cast<int>(slots_.size()) - 1;
    if (clk < next_clk_ || next_slot_ < 0) {
      next_clk_ = clk;
      next_slot_ = static_cast<int>(slots_.size()) - 1;
    }
  }

  void cancel(int a) {
    int s = slot_of_[static_cast<size_t>(a)];
    if (s < 0) return;
    int last = static_cast<int>(slots_.size()) - 1;
    bool was_next = s == next_slot_;
    bool moved_was_next = s != last && next_slot_ == last;
    slots_[static_cast<size_t>(s)] = slots_.back();
    slots_.pop_back();
    if (s != last) slot_of_[static_cast<size_t>(slots_[static_cast<size_t>(s)].first)] = s;
    slot_of_[static_cast<size_t>(a)] = -1;
    if (slots_.empty()) {
      next_clk_ = 0xFFFFFFFFu;
      next_slot_ = -1;
    } else if (was_next) {
      scan();
    } else if (moved_was_next) {
      next_slot_ = s;
    }
  }

  void shift(uint32_t amount, int direction) {
    if (direction == 0 || slots_.empty()) return;
    for (auto &p : slots_) p.second = direction > 0 ? p.second + amount : p.second - amount;
    next_clk_ = direction > 0 ? next_clk_ + amount : next_clk_ - amount;
  }

  // Replays one dispatch; returns an error text, empty when it matches.
  std::string dispatch(uint32_t clk, const std::vector<Fire> &record) {
    size_t i = 0;
    while (!slots_.empty() && clk >= next_clk_) {
      int a = slots_[static_cast<size_t>(next_slot_)].first;
      uint32_t late = clk - next_clk_;
      if (i >= record.size())
        return "model fires alarm " + std::to_string(a) + " after the queue stopped";
      if (record[i].alarm != a || record[i].late != late)
        return "fire " + std::to_string(i) + ": queue ran " + std::to_string(record[i].alarm) +
               " late " + std::to_string(record[i].late) + ", model expects " +
               std::to_string(a) + " late " + std::to_string(late);
      for (const Op &op : record[i].ops) op.set ? set(op.alarm, op.clk) : cancel(op.alarm);
      i++;
    }
    if (i != record.size()) return "queue ran " + std::to_string(record.size() - i) + " extra";
    return "";
  }

  // Compares every field of the queue and the alarms' indexes; empty when equal.
  std::string diff(const alarm_queue &q, const alarm_entry *alarms) const {
    if (q.count != slots_.size())
      return "count " + std::to_string(q.count) + " vs " + std::to_string(slots_.size());
    if (q.next_clk != next_clk_ || q.next_idx != next_slot_)
      return "next " + std::to_string(q.next_clk) + "@" + std::to_string(q.next_idx) + " vs " +
             std::to_string(next_clk_) + "@" + std::to_string(next_slot_);
    for (size_t i = 0; i < slots_.size(); i++) {
      if (q.pending[i].alarm != &alarms[slots_[i].first] || q.pending[i].clk != slots_[i].second)
        return "slot " + std::to_string(i);
    }
    for (size_t a = 0; a < slot_of_.size(); a++) {
      if (alarms[a].pending_idx != slot_of_[a]) return "index of alarm " + std::to_string(a);
    }
    // Independent of the caching rules: the cached pair is an earliest one.
    if (!slots_.empty()) {
      uint32_t min = 0xFFFFFFFFu;
      for (const auto &p : slots_) min = p.second < min ? p.second : min;
      if (q.next_clk != min || q.pending[static_cast<uint32_t>(q.next_idx)].clk != min)
        return "cached pair is not the earliest";
    }
    return "";
  }

  int full_events() const { return full_events_; }
  // The range of pending clocks (a shift that stays inside 32 bits keeps the order).
  uint32_t min_clk() const {
    uint32_t m = 0xFFFFFFFFu;
    for (const auto &p : slots_) m = p.second < m ? p.second : m;
    return m;
  }
  uint32_t max_clk() const {
    uint32_t m = 0;
    for (const auto &p : slots_) m = p.second > m ? p.second : m;
    return m;
  }

 private:
  void scan() {
    next_clk_ = 0xFFFFFFFFu;
    next_slot_ = -1;
    for (size_t i = 0; i < slots_.size(); i++) {
      if (slots_[i].second <= next_clk_) {
        next_clk_ = slots_[i].second;
        next_slot_ = static_cast<int>(i);
      }
    }
  }

  std::vector<std::pair<int, uint32_t>> slots_;  // (alarm, clock) in slot order
  std::vector<int> slot_of_;                     // per alarm, -1 when not pending
  uint32_t next_clk_ = 0xFFFFFFFFu;
  int next_slot_ = -1;
  int full_events_ = 0;
};

struct RandomRun {
  const char *label;
  uint64_t seed;
  int alarms;       // alarms in play (at most kAlarms)
  int steps;        // top-level operations
  uint32_t start;   // first clock
  int set_weight;   // out of 100; the rest is split among the other operations
  uint32_t spread;  // top-level sets go up to this far ahead of the clock
};

void PrintTo(const RandomRun &run, std::ostream *os) { *os << run.label; }

class AlarmRandomTest : public AlarmTest, public testing::WithParamInterface<RandomRun> {};

TEST_P(AlarmRandomTest, MatchesReferenceModel) {
  const RandomRun &run = GetParam();
  Rng rng(run.seed);
  Model model(kAlarms);
  std::vector<Fire> record;
  uint32_t fires_this_dispatch = 0;
  uint64_t total_fires = 0;

  auto apply = [&](std::vector<Op> *out, const Op &op) {
    op.set ? alarm_set(h[op.alarm], op.clk) : alarm_cancel(h[op.alarm]);
    if (out) out->push_back(op);
  };
  // Each callback re-sets or cancels itself and sometimes touches another alarm.
  // After many runs in one dispatch every alarm goes ahead and others are left
  // alone, so that a dispatch always ends.
  h.on_fire = [&](int n, uint32_t late) {
    record.push_back({n, late, {}});
    std::vector<Op> *ops = &record.back().ops;
    bool calm = ++fires_this_dispatch > 64;
    Op own;
    uint32_t r = rng.below(100);
    if (r < 55 || calm)
      own = {true, n, h.now + 1 + rng.below(40)};
    else if (r < 62)
      own = {true, n, h.now};  // runs again in this dispatch
    else if (r < 66)
      own = {true, n, h.now - rng.below(10)};  // behind the clock
    else
      own = {false, n, 0};
    Op other{false, -1, 0};
    if (!calm && rng.below(100) < 30) {
      other.alarm = static_cast<int>(rng.below(static_cast<uint32_t>(run.alarms)));
      other.set = rng.below(3) != 0;
      other.clk = h.now - 10 + rng.below(80);
    }
    bool other_first = rng.below(2) != 0;
    if (other.alarm >= 0 && other_first) apply(ops, other);
    apply(ops, own);
    if (other.alarm >= 0 && !other_first) apply(ops, other);
  };

  LogCapture log;
  ASSERT_TRUE(log.ok());

  uint32_t now = run.start;
  for (int step = 0; step < run.steps; step++) {
    uint32_t r = rng.below(100);
    int a = static_cast<int>(rng.below(static_cast<uint32_t>(run.alarms)));
    if (r < static_cast<uint32_t>(run.set_weight)) {
      uint32_t clk = now - 20 + rng.below(run.spread);
      alarm_set(h[a], clk);
      model.set(a, clk);
    } else if (r < static_cast<uint32_t>(run.set_weight) + (95 - run.set_weight) / 3) {
      alarm_cancel(h[a]);
      model.cancel(a);
    } else if (r < 95) {
      now += rng.below(31);
      record.clear();
      fires_this_dispatch = 0;
      h.run(now);
      total_fires += record.size();
      std::string err = model.dispatch(now, record);
      ASSERT_EQ(err, "") << "step " << step;
    } else {
      uint32_t kind = rng.below(5);
      int direction = kind < 3 ? -1 : kind == 3 ? 1 : 0;
      // Like the clock guard's rebase, a shift never carries a pending clock
      // (or the CPU clock) across 0 or 0xFFFFFFFF.
      uint32_t room = direction < 0 ? std::min(now, model.min_clk())
                                    : 0xFFFFFFFFu - std::max(now, model.max_clk());
      uint32_t amount = rng.below(std::min(room, 5000u) + 1);
      alarm_queue_shift_clocks(&h.queue, amount, direction);
      model.shift(amount, direction);
      now = direction < 0 ? now - amount : direction > 0 ? now + amount : now;
    }
    std::string err = model.diff(h.queue, h.alarms);
    ASSERT_EQ(err, "") << "step " << step;
  }

  // Every dropped alarm logged its line once.
  const std::string text = log.text();
  int lines = 0;
  const std::string line = "Error: alarm_set(): Too many alarms set!\n\n";
  for (size_t pos = text.find(line); pos != std::string::npos; pos = text.find(line, pos + 1))
    lines++;
  EXPECT_EQ(lines, model.full_events());
  EXPECT_EQ(text.size(), line.size() * static_cast<size_t>(lines));
  if (run.alarms > 256) {
    EXPECT_GT(model.full_events(), 0) << "the run never filled the queue";
  }
  EXPECT_GT(total_fires, static_cast<uint64_t>(run.steps / 10));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AlarmRandomTest,
    testing::Values(RandomRun{"few_alarms", 0x5EED0001u, 24, 200000, 1000, 35, 220},
                    RandomRun{"full_queue", 0x5EED0002u, kAlarms, 120000, 1000, 80, 20000},
                    RandomRun{"across_the_wrap", 0x5EED0003u, 40, 120000, 0xFFFF0000u, 35,
                              220}),
    [](const testing::TestParamInfo<RandomRun> &info) { return std::string(info.param.label); });

}  // namespace

// The CPU loop looks at its queue only once its clock reaches event_clk: a
// newly set alarm that lies earlier must bring it down, and a clock shift must
// make the loop look again.
TEST_F(AlarmTest, NextEventClockNeverLiesPastANewAlarm) {
  EXPECT_EQ(h.queue.event_clk, 0u);  // a new queue is looked at first
  h.queue.event_clk = 500;
  alarm_set(h[0], 700);  // later than the event: it stays
  EXPECT_EQ(h.queue.event_clk, 500u);
  alarm_set(h[1], 300);  // a new pair
  EXPECT_EQ(h.queue.event_clk, 300u);
  alarm_set(h[0], 200);  // a pending pair moved earlier
  EXPECT_EQ(h.queue.event_clk, 200u);
  alarm_cancel(h[0]);  // a cancel never brings it later than it may be
  EXPECT_EQ(h.queue.event_clk, 200u);

  h.queue.event_clk = 250;
  alarm_queue_shift_clocks(&h.queue, 100, 0);  // no shift: nothing to look at
  EXPECT_EQ(h.queue.event_clk, 250u);
  alarm_queue_shift_clocks(&h.queue, 100, -1);
  EXPECT_EQ(h.queue.event_clk, 0u);
  alarm_cancel(h[1]);
  h.queue.event_clk = 250;
  alarm_queue_shift_clocks(&h.queue, 100, 1);  // even with nothing pending
  EXPECT_EQ(h.queue.event_clk, 0u);
}
