// A stand-in for the monitor's operations that notes every call the command
// grammar makes, with its arguments, and everything printed; the state the
// grammar reads (default space, radix, assembly mode, labels) is the test's.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "monitor/mon_grammar.h"

namespace trel_test {

class GrammarRecorder {
 public:
  GrammarRecorder();
  ~GrammarRecorder();
  GrammarRecorder(const GrammarRecorder &) = delete;
  GrammarRecorder &operator=(const GrammarRecorder &) = delete;

  // Runs one line with mon_execute_line; the calls and the output it made.
  void run(const std::string &line);

  std::vector<std::string> calls;
  std::string output;
  int default_space = 1;
  int default_radix = 1;
  int assembly_mode = 0;
  int stop = 0;
  int next_checkpoint = 1;
  std::map<std::string, int> labels;  // of the default space

 private:
  const mon_grammar_ops *previous_;
  int previous_radix_;
};

// A condition tree as text, every node in parentheses: ((.A == 1) && 2).
std::string condition_text(const cond_node *tree);

}  // namespace trel_test
