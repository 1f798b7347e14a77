// The commit of a title's install as one change. The moves that put the staged files into place, and the
// folders they need, are written to a record in the staging folder and committed to the disk before the
// first of them is made; the record goes once every move is on the disk. Each move can be taken, or taken
// back, from whatever point a kill left it at, so that the next start finds the record and completes the
// moves or, when one of them cannot be made, undoes them all: the profile and the user folder then hold
// the old install or the new one, never parts of both.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.hpp"

namespace sablon::import {

inline constexpr char kCommitRecordFile[] = "commit";

// Every path is relative to the user folder, which holds the profile and so each entry a commit moves:
// the record stays true when the user folder itself is moved.
struct CommitFolder {
  std::filesystem::path path;
  bool made = false;  // missing when the commit was planned, so undoing the commit removes it again
};

struct CommitMove {
  std::filesystem::path staged;
  std::filesystem::path target;
  std::filesystem::path aside;  // where what the target held waits until the commit is done
  bool folder = false;
  bool replaces = false;  // the target held something when the commit was planned
};

struct CommitPlan {
  std::vector<CommitFolder> folders;  // parents before their children
  std::vector<CommitMove> moves;
};

std::vector<u8> encode_commit_plan(const CommitPlan& plan);
// Nothing when the bytes are not a whole record, or name a path that would leave the user folder.
std::optional<CommitPlan> decode_commit_plan(std::span<const u8> bytes);

// Makes the plan's missing folders and takes every move not yet taken, first to last, then commits the
// changed folders to the disk. False, with the entry and the reason in `why`, at the first that fails.
bool commit_forward(const std::filesystem::path& user_folder, const CommitPlan& plan, std::string& why);
// Takes back every move that was taken, last to first, and removes the folders the commit made once they
// are empty again. False, with the entry and the reason in `why`, at the first move that fails.
bool commit_backward(const std::filesystem::path& user_folder, const CommitPlan& plan, std::string& why);

// Ends a staging folder whose moves are all taken or all taken back: its record first, then the rest.
void remove_staging(const std::filesystem::path& staging);

// Settles a staging folder that an import left behind: the commit its record names is completed, or undone
// when it cannot be completed, and the folder goes. A folder without a record goes at once (its import had
// not begun to commit). False with a sentence, the folder staying for the next try, when the record cannot
// be read or the commit can be neither completed nor undone.
bool settle_staging(const std::filesystem::path& user_folder, const std::filesystem::path& staging,
                    std::string& sentence);

}  // namespace sablon::import
