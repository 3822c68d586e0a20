#pragma once
// When a retry moves the head away and back first: after every K-th failed read of a sector,
// before its next try, unless the head has been on another track since that failure (reading
// other sectors between the tries is a seek away and back already, and costs nothing more).
#include <map>

namespace sx::engine {

class SeekRetries {
 public:
  // `every` K: 0 never.
  explicit SeekRetries(int every) : every_(every) {}

  // A request of the walk on `track`: the head is there now.
  void HeadOn(int track);
  // A read of `sector`, on `track`, failed (the head is on its track).
  void ReadFailed(int sector, int track);
  // Whether the next try of `sector`, read `failedReads` times so far and failed each time,
  // needs the head moved away and back first.
  bool Due(int sector, int failedReads) const;
  // The head was moved away from the sector's track and back.
  void MovedAwayAndBack(int sector);

 private:
  int every_;
  std::map<int, int> stayed_;  // failed sectors with their track, the head not away since
};

}  // namespace sx::engine
