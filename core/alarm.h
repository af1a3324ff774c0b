// Alarms on a CPU's emulated clock: a chip asks to be called back when the
// clock reaches an absolute cycle value. The CPU loop runs the due alarms
// before every instruction.
//
// alarm.cpp: alarm_queue_setup, alarm_queue_create, alarm_queue_free, alarm_entry_setup,
//            alarm_entry_create, alarm_entry_free, alarm_queue_refresh_next,
//            alarm_queue_shift_clocks, alarm_queue_full (the message of a 257th alarm)
// Inline here (hot paths): alarm_set, alarm_cancel, alarm_queue_run_due.
#pragma once
#include <array>
#include <cstdint>

struct alarm_queue;

// Called when the alarm is due, with the number of cycles it runs late. It must
// set its alarm again or cancel it before it returns.
typedef void (*alarm_callback)(uint32_t cycles_late);

struct alarm_entry {
  char *name;
  alarm_queue *queue;
  alarm_callback callback;
  int32_t pending_idx;  // index of its pair in queue->pending, -1 when not set
  alarm_entry *next;    // list of every alarm of the queue, newest first
  alarm_entry *prev;
  bool allocated;       // made by alarm_entry_create: freeing releases the record too
};

struct alarm_pending {
  alarm_entry *alarm;
  uint32_t clk;
};

constexpr uint32_t ALARM_MAX_PENDING = 256;
constexpr uint32_t ALARM_NONE_CLK = 0xFFFFFFFFu;

struct alarm_queue {
  char *name;
  alarm_entry *alarms;
  std::array<alarm_pending, ALARM_MAX_PENDING> pending;  // first `count` are valid
  uint32_t count;
  uint32_t next_clk;  // clock of the earliest pair, ALARM_NONE_CLK when none
  // The CPU loop's next-event clock: the loop looks at its alarms and requests
  // only once its clock has reached this. Never later than next_clk; setting an
  // alarm lowers it, an interrupt request and a clock shift set it to 0, and the
  // loop raises it again when it has looked.
  uint32_t event_clk;
  int32_t next_idx;   // its index, -1 when none
  bool allocated;     // made by alarm_queue_create: freeing releases the record too
};

void alarm_queue_setup(alarm_queue *queue, const char *name);
alarm_queue *alarm_queue_create(const char *name);
// Frees the name and every alarm of the queue; the records themselves only when
// they were made by the *_create operations (chips keep static ones).
void alarm_queue_free(alarm_queue *queue);
void alarm_entry_setup(alarm_entry *alarm, alarm_queue *queue, const char *name,
                       alarm_callback callback);
alarm_entry *alarm_entry_create(alarm_queue *queue, const char *name, alarm_callback callback);
// Cancels the alarm, unlinks it from its queue and frees its name (and the record
// when alarm_entry_create made it).
void alarm_entry_free(alarm_entry *alarm);
// Finds the earliest pair again; among equal clocks the highest index wins.
void alarm_queue_refresh_next(alarm_queue *queue);
// direction 0: nothing; negative: subtract amount from every pending clock; positive: add.
void alarm_queue_shift_clocks(alarm_queue *queue, uint32_t amount, int direction);
// Logs "alarm_set(): Too many alarms set!" (kept out of line).
void alarm_queue_full(alarm_queue *queue);

inline void alarm_set(alarm_entry *alarm, uint32_t clk) {
  alarm_queue *q = alarm->queue;
  if (clk < q->event_clk) q->event_clk = clk;
  int32_t idx = alarm->pending_idx;
  if (idx >= 0) {
    q->pending[static_cast<uint32_t>(idx)].clk = clk;
    if (q->next_clk > clk || q->next_idx == idx) alarm_queue_refresh_next(q);
    return;
  }
  if (q->count >= ALARM_MAX_PENDING) {
    alarm_queue_full(q);
    return;
  }
  uint32_t n = q->count++;
  q->pending[n].alarm = alarm;
  q->pending[n].clk = clk;
  // The first pending pair is always the next-due one, even at clock 0xFFFFFFFF
  // (which "strictly earlier" alone would leave uncached).
  if (clk < q->next_clk || q->next_idx < 0) {
    q->next_clk = clk;
    q->next_idx = static_cast<int32_t>(n);
  }
  alarm->pending_idx = static_cast<int32_t>(n);
}

inline void alarm_cancel(alarm_entry *alarm) {
  int32_t idx = alarm->pending_idx;
  if (idx < 0) return;
  alarm_queue *q = alarm->queue;
  if (q->count <= 1) {
    q->count = 0;
    q->next_clk = ALARM_NONE_CLK;
    q->next_idx = -1;
  } else {
    uint32_t last = --q->count;
    bool moved_was_next = false;
    if (static_cast<uint32_t>(idx) != last) {
      q->pending[static_cast<uint32_t>(idx)] = q->pending[last];
      q->pending[static_cast<uint32_t>(idx)].alarm->pending_idx = idx;
      moved_was_next = q->next_idx == static_cast<int32_t>(last);
    }
    if (q->next_idx == idx)
      alarm_queue_refresh_next(q);
    else if (moved_was_next)
      q->next_idx = idx;
  }
  alarm->pending_idx = -1;
}

// Runs every alarm whose clock has been reached by clk. clk is read again after
// every callback: a callback may move the CPU clock (cycle stealing) or rebase
// it (the clock guard, run from the frame end inside an alarm), and a stale
// copy would then run every alarm of the queue up to the old clock.
inline void alarm_queue_run_due(alarm_queue *queue, const uint32_t &clk) {
  // next_idx is tested too so that a clock of 0xFFFFFFFF with nothing pending runs nothing.
  while (clk >= queue->next_clk && queue->next_idx >= 0) {
    alarm_pending &p = queue->pending[static_cast<uint32_t>(queue->next_idx)];
    p.alarm->callback(clk - p.clk);
  }
}
