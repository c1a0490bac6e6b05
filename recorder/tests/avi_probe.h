// Test helpers: walking RIFF files and asking ffprobe/ffmpeg about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RiffNode {
  uint32_t id = 0;       // chunk id, or "LIST"/"RIFF"
  uint32_t type = 0;     // list type for LIST and RIFF
  uint64_t offset = 0;   // file position of the header
  uint32_t size = 0;     // size field
};

uint32_t Fcc(const char* s);
std::string FccText(uint32_t id);
std::vector<uint8_t> ReadAt(const std::string& path, uint64_t offset, size_t n);
uint32_t Read32(const std::string& path, uint64_t offset);
uint64_t FileSize(const std::string& path);
// Top-level RIFFs of a file.
std::vector<RiffNode> TopLevel(const std::string& path);
// Children of a RIFF or LIST at offset (its size taken from the header).
std::vector<RiffNode> Children(const std::string& path, const RiffNode& list);
// First child with the id (or list type for LIST), searched depth-first.
bool FindNode(const std::string& path, const RiffNode& root, uint32_t id, RiffNode* out);

// Runs a program with arguments; stdout in *out; the exit status.
int RunProgram(const std::vector<std::string>& args, std::string* out);
// ffprobe -v error -show_entries <entries> -of default=nw=1 [extra] path
std::string Probe(const std::string& path, const std::string& entries, const std::vector<std::string>& extra = {});
// Value of key=... in ffprobe output for the given stream selector ("v:0", "a:0").
std::string ProbeStream(const std::string& path, const std::string& stream, const std::string& key,
                        bool countPackets = false);
// A fresh folder under TMPDIR (or /tmp), removed by the caller with RemoveTree.
std::string MakeTempDir();
void RemoveTree(const std::string& dir);
