// Alarm queues and entries: set-up, release, the earliest-pair scan and the
// time warp. alarm_set, alarm_cancel and alarm_queue_run_due are inline in
// alarm.h because they run before every instruction.
#include "core/alarm.h"

#include <cstdlib>

#include "core/log.h"
#include "core/util.h"

// Keeps the records behind cycle-timed callbacks. An entry stays in its queue's linked list from
// set-up until it is freed, and while set it also owns one pair in the pending array, tied to it
// by pending_idx. The earliest pair is cached in next_clk and next_idx, so code that changes pairs
// must keep that cache in step.
void alarm_queue_setup(alarm_queue *queue, const char *name) {
  queue->name = mem_strdup(name);
  queue->alarms = nullptr;
  queue->count = 0;
  queue->next_clk = ALARM_NONE_CLK;
  queue->next_idx = -1;
  queue->event_clk = 0;
  queue->allocated = false;
}

alarm_queue *alarm_queue_create(const char *name) {
  alarm_queue *queue = static_cast<alarm_queue *>(mem_alloc(sizeof(alarm_queue)));
  alarm_queue_setup(queue, name);
  queue->allocated = true;
  return queue;
}

void alarm_queue_free(alarm_queue *queue) {
  while (queue->alarms) alarm_entry_free(queue->alarms);
  std::free(queue->name);
  queue->name = nullptr;
  if (queue->allocated) std::free(queue);
}

void alarm_entry_setup(alarm_entry *alarm, alarm_queue *queue, const char *name,
                       alarm_callback callback) {
  alarm->name = mem_strdup(name);
  alarm->queue = queue;
  alarm->callback = callback;
  alarm->pending_idx = -1;
  alarm->allocated = false;
  alarm->prev = nullptr;
  alarm->next = queue->alarms;
  if (queue->alarms) queue->alarms->prev = alarm;
  queue->alarms = alarm;
}

alarm_entry *alarm_entry_create(alarm_queue *queue, const char *name, alarm_callback callback) {
  alarm_entry *alarm = static_cast<alarm_entry *>(mem_alloc(sizeof(alarm_entry)));
  alarm_entry_setup(alarm, queue, name, callback);
  alarm->allocated = true;
  return alarm;
}

void alarm_entry_free(alarm_entry *alarm) {
  // The pair goes first: left in the pending array, it would still point at a record about to be
  // freed.
  alarm_cancel(alarm);
  alarm_queue *queue = alarm->queue;
  if (alarm->prev)
    alarm->prev->next = alarm->next;
  else
    queue->alarms = alarm->next;
  if (alarm->next) alarm->next->prev = alarm->prev;
  alarm->next = alarm->prev = nullptr;
  std::free(alarm->name);
  alarm->name = nullptr;
  if (alarm->allocated) std::free(alarm);
}

void alarm_queue_refresh_next(alarm_queue *queue) {
  // Starting at the highest clock value still lets a pair set for 0xFFFFFFFF be picked, and an
  // empty queue ends with index -1.
  uint32_t best_clk = ALARM_NONE_CLK;
  int32_t best_idx = -1;
  for (uint32_t i = 0; i < queue->count; i++) {
    // "<=" so that among equal clocks the highest index wins.
    if (queue->pending[i].clk <= best_clk) {
      best_clk = queue->pending[i].clk;
      best_idx = static_cast<int32_t>(i);
    }
  }
  queue->next_clk = best_clk;
  queue->next_idx = best_idx;
}

void alarm_queue_shift_clocks(alarm_queue *queue, uint32_t amount, int direction) {
  if (direction == 0) return;
  // The stored event clock belongs to the old time scale; 0 makes the CPU loop look again.
  queue->event_clk = 0;
  // With nothing pending, next_clk has to stay at ALARM_NONE_CLK, so it must not be shifted.
  if (queue->count == 0) return;
  // Adding the two's complement subtracts, with the same 32-bit wrap-around.
  uint32_t delta = direction > 0 ? amount : 0u - amount;
  for (uint32_t i = 0; i < queue->count; i++) queue->pending[i].clk += delta;
  // The cached clock moves with its pair; next_idx stays right as long as no clock wraps.
  queue->next_clk += delta;
}

void alarm_queue_full(alarm_queue *) {
  log_err(LOG_MAIN, "alarm_set(): Too many alarms set!\n");
}
