/*
 * Builds the fake CPUs that monitor tests run against and puts the monitor's console on memory
 * streams. SetUp opens the output stream, installs an empty input, makes the computer and drive 9,
 * passes their links to mon_setup and discards what was printed meanwhile. The link's callbacks
 * get no context argument, so each is instantiated per space and finds its FakeCpu through the
 * shared fakes table, which has to be filled before a callback runs.
 */
#include "mon_core_fixture.h"

namespace mon_test {

namespace {

// Indexed by space number; an entry is null before make_fake and again after TearDown.
FakeCpu *fakes[MON_SPACES];

// In watch mode the accesses are reported, as the watching handlers do.
template <int Space>
uint8_t fake_read(int bank, uint32_t addr) {
  fakes[Space]->read_banks.push_back(bank);
  if (fakes[Space]->watching) mon_queue_load_hit(addr, Space);
  return fakes[Space]->memory[addr & 0xFFFF];
}
template <int Space>
void fake_store(int, uint32_t addr, uint8_t value) {
  if (fakes[Space]->watching) mon_queue_store_hit(addr, Space);
  fakes[Space]->memory[addr & 0xFFFF] = value;
}
template <int Space>
void fake_watch_mode(int on) {
  fakes[Space]->watch_modes.push_back(on);
  fakes[Space]->watching = on;
}
template <int Space>
void fake_pc_changed() {
  fakes[Space]->pc_changes++;
}

template <int Space>
FakeCpu *make_fake() {
  FakeCpu *cpu = new FakeCpu{};
  fakes[Space] = cpu;
  cpu->link = monitor_cpu_link{.registers = &cpu->registers,
                               .int_lines = &cpu->lines,
                               .clock = &cpu->clock,
                               .bank = 0,
                               .bank_names = nullptr,
                               .bank_number = nullptr,
                               .read = fake_read<Space>,
                               .read_quiet = fake_read<Space>,
                               .store = fake_store<Space>,
                               .set_watch_mode = fake_watch_mode<Space>,
                               .pc_changed = Space == MON_SPACE_COMPUTER ? nullptr : fake_pc_changed<Space>};
  return cpu;
}

}  // namespace

FakeCpu *fake_cpu(int space) { return space >= 0 && space < MON_SPACES ? fakes[space] : nullptr; }

void MonitorCore::SetUp() {
  out_ = open_memstream(&out_buffer_, &out_size_);
  ASSERT_NE(out_, nullptr);
  input("");
  FakeCpu *c = make_fake<MON_SPACE_COMPUTER>();
  FakeCpu *d9 = make_fake<MON_SPACE_DISK9>();
  mon_setup(&c->link, nullptr, &d9->link);
  output();
}

void MonitorCore::TearDown() {
  mon_delete_checkpoint(-1);
  // The console lets go of both streams before they are closed.
  mon_set_console(nullptr, nullptr);
  if (in_) std::fclose(in_);
  std::fclose(out_);
  std::free(out_buffer_);
  for (FakeCpu *&f : fakes) {
    delete f;
    f = nullptr;
  }
}

std::string MonitorCore::output() {
  // open_memstream brings the buffer pointer and size up to date only on a flush or close, and the
  // buffer may move as it grows.
  std::fflush(out_);
  std::string text(out_buffer_ + taken_, out_size_ - taken_);
  taken_ = out_size_;
  return text;
}

void MonitorCore::input(const std::string &text) {
  // The old stream reads from in_text_'s own storage, so it is closed before the string changes.
  if (in_) std::fclose(in_);
  in_text_ = text;
  // fmemopen of an empty buffer is refused: an empty stream is a read-only /dev/null.
  in_ = in_text_.empty() ? std::fopen("/dev/null", "r") : fmemopen(in_text_.data(), in_text_.size(), "r");
  ASSERT_NE(in_, nullptr);
  mon_set_console(in_, out_);
}

}  // namespace mon_test
