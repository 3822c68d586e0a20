#pragma once
// Replays a sequence of drive requests through the simulated drive's floppy time model, so the
// request sequences of different tools are compared in modelled drive time only. Requests may
// be any run of sectors, also across sides and tracks (the model steps on as a real drive's
// multi-track read would). The fault plan decides which requests fail, and where.
#include <string>
#include <vector>

#include "disk/backends/fault_plan.h"

namespace sx::bench {

struct ReplayRequest {
  int function = 0;  // disk::bios::kReset, kRead, kWrite, kVerify, kFormat
  int count = 0;
  int track = 0;
  int head = 0;
  int sector = 0;         // 1..18 (0 for a format)
  int tracedStatus = -1;  // the status a trace recorded, -1 when unknown
  int tracedFailed = -1;  // whether a read log says the read failed (1) or not (0), -1 unknown
};

// What one replayed request did, for a look at where a sequence spends its time.
struct ReplayedRequest {
  int function = 0;
  int first = 0;  // sector number 1..2880 of its first sector
  int count = 0;
  int transferred = 0;  // sectors that came through before it stopped
  bool failed = false;  // it stopped at a failing sector (first + transferred)
  double ms = 0;        // its modelled drive time
};

struct ReplayResult {
  int requests = 0;
  int reads = 0;              // read and verify requests
  long sectorsRequested = 0;  // sectors the reads asked for
  int failed = 0;             // requests that failed in the replay
  int statusMismatches = 0;   // replayed status (or failure) differs from the traced one
  double driveMs = 0;         // modelled drive time of the whole sequence
};

// A run of `count` sectors from the 0-based logical sector `lba`.
ReplayRequest ReadAt(long lba, int count);
// The reads of a GNU ddrescue --log-reads file (position and size of every read it tried, and
// whether it failed). False when the file cannot be read.
bool ReadDdrescueLog(const std::string& path, std::vector<ReplayRequest>& out);
// The requests of our own device trace (`tick function count track head sector status`).
bool ReadTrace(const std::string& path, std::vector<ReplayRequest>& out);
// `dd bs=BLOCK` over the whole disk: consecutive reads of `blockBytes`.
std::vector<ReplayRequest> DdReads(int blockBytes);

// `each`, when given, receives every request's own figures in order.
ReplayResult Replay(const std::vector<ReplayRequest>& requests, const disk::FaultPlan& plan,
                    std::vector<ReplayedRequest>* each = nullptr);

}  // namespace sx::bench
