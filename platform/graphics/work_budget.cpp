#include "platform/graphics/work_budget.h"

namespace gfx {

namespace {
thread_local WorkBudget* current_budget = nullptr;
}

WorkScope::WorkScope(WorkBudget& budget) : outer_(current_budget) { current_budget = &budget; }

WorkScope::~WorkScope() { current_budget = outer_; }

void charge_work(std::uint64_t units) {
    if (current_budget) current_budget->charge(units);
}

}  // namespace gfx
