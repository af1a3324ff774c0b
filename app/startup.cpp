// The start-up sequence and the program's exit handler.
#include "app/startup.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "core/charset.h"
#include "core/cmdline.h"
#include "core/config_file.h"
#include "core/dos_paths.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/snapshot.h"
#include "core/sysfile.h"
#include "core/util.h"
#include "media/attach.h"
#include "media/autostart.h"
#include "media/fsdevice.h"
#include "media/tape.h"
#include "media/zfile.h"
#include "platform/blaster.h"
#include "platform/dos_signals.h"
#include "platform/host.h"
#include "platform/joystick.h"
#include "platform/mouse.h"
#include "sound/sound.h"
#include "ui/ui.h"
#include "vicii/vicii_draw.h"

namespace {

constexpr const char *MACHINE_NAME = "C64";
constexpr const char *TREL_VERSION = "1.0a";

struct startup_step {
  int (*run)();
  const char *failure;  // printed on the standard error stream
};

int registry_init() { return resource_registry_init(MACHINE_NAME); }

// The machine's lists of settings tables (Kernal traps, frame pacer, video,
// memory, VIC-II, sound, SID, drives, cartridge) and of option tables.
int machine_register_settings() { return app_register_machine_settings(); }

int machine_register_options() { return app_register_machine_options(); }

const startup_step settings_steps[] = {
    {registry_init, "Cannot initialize resource handling.\n"},
    {log_register_settings, "Cannot initialize log resource handling.\n"},
    {startup_resources_register, "Cannot initialize main resources.\n"},
    {system_file_register_settings, "Cannot initialize resources for the system file locator.\n"},
    {ui_register_settings, "Cannot initialize UI-specific resources.\n"},
    {unit_attach_register_resources, "Cannot initialize file system-specific resources.\n"},
    {fsdevice_register_resources, "Cannot initialize file system device-specific resources.\n"},
    {machine_register_settings, "Cannot initialize machine-specific resources.\n"},
    {joy_register_settings, "Cannot initialize joystick-specific resources.\n"},
    {mouse_register_settings, "Cannot initialize mouse-specific resources.\n"},
};

// The machine comes before the file-system device here.
const startup_step option_steps[] = {
    {cmdline_setup, "Cannot initialize resource handling.\n"},
    {log_register_options, "Cannot initialize log command-line option handling.\n"},
    {startup_options_register, "Cannot initialize main command-line options.\n"},
    {system_file_register_options, "Cannot initialize command-line options for system file locator.\n"},
    {ui_register_options, "Cannot initialize UI-specific command-line options.\n"},
    {machine_register_options, "Cannot initialize machine-specific command-line options.\n"},
    {fsdevice_register_options, "Cannot initialize file system-specific command-line options.\n"},
    {joy_register_options, "Cannot initialize joystick-specific command-line options.\n"},
    {mouse_register_options, "Cannot initialize mouse-specific command-line options.\n"},
};

template <size_t N>
int run_steps(const startup_step (&steps)[N]) {
  for (const startup_step &step : steps) {
    if (step.run() < 0) {
      std::fputs(step.failure, stderr);
      return -1;
    }
  }
  return 0;
}

void log_banner() {
  log_info(LOG_MAIN, "*** TREL Version %s ***", TREL_VERSION);
  log_info(LOG_MAIN, "Welcome to %s, a cycle-based Commodore 64 emulator.", dos_program_name());
  log_info(LOG_MAIN, "Written by the TREL developers.");
}

// Machine set-up: main CPU, ROMs, traps, serial bus, drives, tape, VIC-II,
// CIAs, keyboard, monitor, frame pacer, sound (the machine's own order).
int setup_machine() { return app_setup_machine(); }

// Why a file named on the command line was refused: what the host says of
// the file itself, or, for a file that can be read, `not_a`.
std::string refusal_reason(const char *name, const char *not_a) {
  auto host_says = [](int error) {
    if (error == ENOENT) return std::string("no such file");
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  };
  struct stat st = {};
  if (stat(name, &st) != 0) return host_says(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  FILE *stream = std::fopen(name, "rb");
  if (!stream) return host_says(errno);
  std::fclose(stream);
  return not_a;
}

// An autostart name "file:program" names a program inside the image when the
// file part exists; otherwise the whole name is the image.
void autostart_named_image(const char *name) {
  const char *colon = std::strrchr(name, ':');
  if (colon) {
    char *file = mem_strdup(name);
    file[colon - name] = '\0';
    char *program = file + (colon - name) + 1;
    if (file_can_open(file)) {
      petscii_convert_string(program, 0);
      const int rc = autostart_from_any(file, program);
      if (rc < 0)
        log_user_error(LOG_MAIN, "Cannot autostart `%s': %s.", name,
                       refusal_reason(file, "not a disk image, tape image, snapshot or program file").c_str());
      std::free(file);
      return;
    }
    std::free(file);
  }
  if (autostart_from_any(name, nullptr) < 0)
    log_user_error(LOG_MAIN, "Cannot autostart `%s': %s.", name,
                   refusal_reason(name, "not a disk image, tape image, snapshot or program file").c_str());
}

// A refused disk image leaves its unit without a disk (not serving the host
// folder in its place).
void attach_named_images() {
  for (int unit = 8; unit <= 11; unit++) {
    const char *name = startup_disk_name(unit);
    if (!name || unit_attach_disk(unit, name) == 0) continue;
    log_user_error(LOG_MAIN, "Cannot attach disk image `%s' to unit %d: %s.", name, unit,
                   refusal_reason(name, "not a disk image this drive can read").c_str());
    unit_attach_refused(unit);
  }
  const char *tape = startup_tape_name();
  if (tape && tape_attach(tape) < 0)
    log_user_error(LOG_MAIN, "Cannot attach tape image `%s': %s.", tape,
                   refusal_reason(tape, "not a T64 or TAP tape image").c_str());
}

// The machine starts with a RESET at the first instruction boundary; the
// main CPU loop never returns.
[[noreturn]] void run_machine() {
  interrupt_request(&maincpu_int_lines, PENDING_RESET);
  maincpu_run(0);
}

}  // namespace

int startup_register_settings() { return run_steps(settings_steps); }

int startup_register_options() { return run_steps(option_steps); }

void program_exit_handler() {
  signal(SIGINT, SIG_IGN);
  log_info(LOG_MAIN, "\nExiting...");
  // Each of these does nothing when its part was never set up.
  c64_close_down();
  vicii_release_frame_buffer();
  sound_stop();
  joy_shutdown();
  std::fputc('\n', stdout);
  // An image that could not be packed back has its data only in the kept
  // copy that its message named: the run does not end as a success.
  if (zfile_kept_count() > 0) {
    std::fflush(nullptr);
    _exit(STARTUP_EXIT_UNWRITTEN_DATA);
  }
}

int startup_run(int argc, char **argv) {
  dos_record_program_path(&argc, argv);
  if (std::atexit(program_exit_handler) != 0) {
    std::fprintf(stderr, "atexit: %s\n", std::strerror(errno));
    return -1;
  }
  system_file_set_machine(MACHINE_NAME);
  if (startup_register_settings() < 0) return -1;
  if (startup_register_options() < 0) return -1;
  resource_apply_defaults();
  if (ui_setup(&argc, argv) < 0) {
    std::fputs("Cannot initialize the UI.\n", stderr);
    return -1;
  }
  if (resource_file_load(nullptr) < 0) {
    std::fputs("Couldn't load user's configuration file: using default settings.\n\n", stderr);
    resource_apply_defaults();
  }
  if (cmdline_scan(&argc, argv) < 0) {
    std::fputs("Error parsing command-line options, bailing out.\n", stderr);
    return -1;
  }
  // argv[1 .. argc] now hold the arguments left after the options.
  int first_extra = 1;
  if (argc >= 1 && !startup_autostart_name()) {
    startup_set_autostart_name(argv[1]);
    first_extra = 2;
  }
  if (argc >= first_extra) {
    std::fputs("Extra arguments on command-line:\n", stderr);
    for (int i = first_extra; i <= argc; i++) std::fprintf(stderr, "\t%s\n", argv[i]);
    return -1;
  }
  if (log_start() < 0) {
    std::fputs("Cannot startup logging system.\n", stderr);
    return -1;
  }
  log_banner();
  if (ui_finish_setup() < 0) return -1;
  dos_install_signals(startup_core_dump());
  // The host's joysticks are known once the host driver has started.
  if (host_start() < 0) return -1;
  joy_detect();
  // Snapshots are read through the compressed-file layer (packed ones unpacked).
  snap_reader = {.open = zfile_fopen, .close = zfile_fclose};
  // The host's sound card behind the "sb" sound device.
  sound_card = {
      .detect = blaster_detect,
      .open = blaster_open,
      .close = blaster_close,
      .set_volume = blaster_set_volume,
  };
  // The CPUs of drive 8 and drive 9 are set up here, before the machine,
  // once the drive emulation has them.
  if (setup_machine() < 0) {
    log_user_error(LOG_MAIN, "Machine initialization failed.");
    return -1;
  }
  host_machine_ready(ui_show_error_box);
  if (const char *name = startup_autostart_name()) autostart_named_image(name);
  attach_named_images();
  run_machine();
}
