// Condition trees of checkpoints: building, freeing, evaluating, printing.
#include "monitor/mon_core.h"

namespace {

// Indexed by mon_cond_op, so the order must follow that enum: MON_COND_GE is 5 and picks ">=".
constexpr const char *operator_texts[] = {"", "==", "!=", ">", "<", ">=", "<=", "&&", "||"};
constexpr int OPERATOR_COUNT = static_cast<int>(sizeof operator_texts / sizeof operator_texts[0]);

}  // namespace

cond_node *mon_condition_number(int value) {
  return new cond_node{.operation = MON_COND_OPERAND,
                       .value = value,
                       .reg_num = 0,
                       .is_reg = 0,
                       .is_parenthesized = 0,
                       .child1 = nullptr,
                       .child2 = nullptr};
}

cond_node *mon_condition_register(int space, int reg) {
  cond_node *node = mon_condition_number(0);
  // Space and register number share one int, packed like a monitor address: space 2 with register
  // 3 is stored as 0x20003.
  node->reg_num = static_cast<int>(mon_addr_make(space, static_cast<uint32_t>(reg)));
  node->is_reg = 1;
  return node;
}

// The new node takes over both subtrees, since mon_condition_free deletes through the child links;
// a subtree joined under two parents would be deleted twice.
cond_node *mon_condition_join(int operation, cond_node *left, cond_node *right) {
  cond_node *node = mon_condition_number(0);
  node->operation = operation;
  node->child1 = left;
  node->child2 = right;
  return node;
}

// Children go first because their pointers are read from the node being deleted. Null ends the
// recursion, at the leaves and for an absent tree.
void mon_condition_free(cond_node *tree) {
  if (!tree) return;
  mon_condition_free(tree->child1);
  mon_condition_free(tree->child2);
  delete tree;
}

int mon_evaluate_condition(cond_node *tree) {
  if (!tree) return 0;
  if (tree->operation == MON_COND_OPERAND) {
    if (tree->is_reg) {
      const mon_addr selector = static_cast<mon_addr>(tree->reg_num);
      // Read afresh at each evaluation, so the result follows the CPU; the copy in value is just
      // the latest reading.
      tree->value = mon_get_register(mon_addr_space(selector), mon_addr_location(selector));
    }
    return tree->value;
  }
  // Both sides are always evaluated.
  const int left = mon_evaluate_condition(tree->child1);
  // With no short cut, the value fields on the right are refreshed even when the left side already
  // decides an && or ||.
  const int right = mon_evaluate_condition(tree->child2);
  int result = 0;
  switch (tree->operation) {
    case MON_COND_EQ: result = left == right; break;
    case MON_COND_NE: result = left != right; break;
    case MON_COND_GT: result = left > right; break;
    case MON_COND_LT: result = left < right; break;
    case MON_COND_GE: result = left >= right; break;
    case MON_COND_LE: result = left <= right; break;
    // Operands count as true when non-zero, so 2 && 4 gives 1, where a bitwise and would give 0.
    case MON_COND_AND: result = left != 0 && right != 0; break;
    case MON_COND_OR: result = left != 0 || right != 0; break;
    default: result = 0; break;
  }
  tree->value = result;
  return result;
}

// Prints left side, operator, right side. Parentheses come from the flag alone and are not worked
// out from precedence, so a grouping that was not flagged does not show.
void mon_print_condition(const cond_node *tree) {
  if (!tree) return;
  if (tree->is_parenthesized) mon_out("( ");
  if (tree->operation == MON_COND_OPERAND) {
    if (tree->is_reg) {
      // The location half of the packed number is the register: 0x20003 prints as ".PC", without
      // its space.
      const int reg = mon_addr_location(static_cast<mon_addr>(tree->reg_num));
      mon_out(".%s", reg < MON_REGISTER_COUNT ? mon_register_names[reg] : "?");
    } else {
      mon_out("%d", tree->value);
    }
  } else {
    mon_print_condition(tree->child1);
    const int op = tree->operation;
    mon_out(" %s ", op > 0 && op < OPERATOR_COUNT ? operator_texts[op] : "?");
    mon_print_condition(tree->child2);
  }
  if (tree->is_parenthesized) mon_out(" )");
}
