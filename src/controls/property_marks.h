#pragma once
// The persistence keys a control has marked as changed since its host last saved it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace sx::controls {

class PropertyMarks {
 public:
  void Mark(std::string_view key) {
    if (!IsMarked(key)) keys_.emplace_back(key);
  }
  bool IsMarked(std::string_view key) const {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
  }
  const std::vector<std::string>& Keys() const { return keys_; }
  void Clear() { keys_.clear(); }

 private:
  std::vector<std::string> keys_;
};

}  // namespace sx::controls
