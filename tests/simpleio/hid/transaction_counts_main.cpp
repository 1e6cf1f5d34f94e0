// Prints the HID transactions of the program's main paths on emulated boxes
// as a Markdown table, for the documentation of real boxes on Linux.
#include <iostream>

#include "tests/simpleio/hid/transaction_paths.h"

int main() {
  std::cout << "| path | boxes | HID transactions | lower bound | device opens |\n"
               "|---|---|---|---|---|\n";
  for (int boxes : {1, 8, 64}) {
    auto costs = kelvo::hid::testing::MainPathCosts(boxes);
    const auto writes = kelvo::hid::testing::AliasWriteCosts(boxes);
    costs.insert(costs.end(), writes.begin(), writes.end());
    for (const auto& cost : costs) {
      std::cout << "| " << cost.path << " | " << cost.boxes << " | " << cost.transactions << " | "
                << cost.lowerBound << " | " << cost.opens << " |\n";
    }
  }
  return 0;
}
