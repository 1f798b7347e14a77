// A thread_local object with a destructor: the one thing the renderer's libraries must not hold.
#include <vector>

int thread_end_fixture_count() {
  thread_local std::vector<int> values;
  values.push_back(1);
  return static_cast<int>(values.size());
}
