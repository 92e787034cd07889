/*
 * Tests CPerfLogWriter directly. The writer buffers records of a 20-byte header plus payload, and
 * writes them to its file when the next record would not fit, on Flush, and on destruction. The
 * constructor names the path, creates missing folders as 0700, and throws for a folder that is a
 * symbolic link or that its group or others may write; the file itself appears only at the first
 * flush, as 0600. A failed flush drops the buffered records but keeps the writer, while an empty
 * path, or a folder that fails its check at a flush, disables the writer for good.
 */
#include "perflog/perf_log_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "perf/perf_test_support.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

namespace {

using perf_test::exists;
using perf_test::read_records;

// Log texts matched below: the first for a flush whose records are dropped, the second for a
// folder that fails its check at a flush.
const char kFlushFailed[] =
    "Unable to flush performance log data. Perflog buffer will be erased, data will be lost";
const char kDirectoryFailed[] = "Performance logger failed to create directory";
// An error line of the default section, time stamp and thread column removed.
std::string error_line(const std::string& text) { return "         | ERR |" + text; }

class PerfLogWriter : public ::testing::Test {
 protected:
  // Tests run unprivileged too: the temporary folder must pass the writer's folder check whatever
  // the creation mask made it.
  void SetUp() override { ::chmod(dir_.path().c_str(), 0700); }

  // A record of `length` payload bytes, each byte its position.
  static void write(perf::CPerfLogWriter& writer, int id, size_t length) {
    std::string payload(length, '\0');
    for (size_t i = 0; i < length; ++i) payload[i] = static_cast<char>(i);
    writer.Write(id, length, payload.data());
  }
  // Counts the records in the file, giving 0 while no flush has created it yet.
  size_t records() const { return exists(path_) ? read_records(path_).size() : 0; }

  scoped_temp_dir_t dir_;
  const std::string path_ = dir_.file("x.bin");
};

TEST_F(PerfLogWriter, ConstructionNamesThePathAndTouchesNoFile) {
  log_lines_t lines;
  perf::CPerfLogWriter writer(path_, 1024);
  EXPECT_EQ(path_, writer.GetPath());
  // Construction logs the path once and nothing else under that prefix, yet creates no file.
  EXPECT_EQ(std::vector<std::string>{"         | Performance logger path: [" + path_ + "]"},
            lines.With("Performance logger"));
  EXPECT_FALSE(exists(path_));
}

TEST_F(PerfLogWriter, NameEndingInADotLosesTheDot) {
  // Only a final dot is stripped; inner dots, and a name without any dot, stay as given.
  EXPECT_EQ(dir_.file("x"), perf::CPerfLogWriter(dir_.file("x."), 0).GetPath());
  EXPECT_EQ(dir_.file("x.y.z"), perf::CPerfLogWriter(dir_.file("x.y.z"), 0).GetPath());
  EXPECT_EQ(dir_.file("x"), perf::CPerfLogWriter(dir_.file("x"), 0).GetPath());
}

TEST_F(PerfLogWriter, BufferOfSizeZeroDropsEveryRecord) {
  {
    perf::CPerfLogWriter writer(path_, 0);
    // Neither an empty record nor a five-byte one fits a zero-byte buffer, so both are dropped and
    // the flush writes nothing.
    writer.Write(1, 0, nullptr);
    write(writer, 2, 5);
    writer.Flush();
  }
  EXPECT_EQ(0u, records());
  EXPECT_EQ("", read_file(path_));
}

TEST_F(PerfLogWriter, RecordsFillTheBufferExactlyBeforeAFlush) {
  const size_t n = 13;
  // Each record takes n + 20 = 33 bytes, so the 66-byte buffer holds two exactly. The third record
  // flushes those two first, leaving 33 bytes used and 33 free; the fourth needs 34 and so flushes
  // again.
  perf::CPerfLogWriter writer(path_, 2 * (n + 20));
  write(writer, 1, n);
  write(writer, 2, n);
  EXPECT_FALSE(exists(path_)) << "two records fill the buffer exactly";
  write(writer, 3, n);
  ASSERT_EQ(2u, records()) << "the third record flushed the first two";
  write(writer, 4, n + 1);
  ASSERT_EQ(3u, records()) << "one byte more than the space left flushes first";
  writer.Flush();
  const std::vector<perf_test::record_t> all = read_records(path_);
  ASSERT_EQ(4u, all.size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i + 1, all[i].header.id);
  EXPECT_EQ(n + 1, all[3].payload.size());
  // The helper's payload bytes arrive in order, with position i holding i.
  EXPECT_EQ(std::string("\x00\x01\x02\x03", 4), all[3].payload.substr(0, 4));
}

TEST_F(PerfLogWriter, OneRecordOfTheBufferSizeFitsAndALongerOneIsDropped) {
  const size_t n = 40;
  // A 60-byte buffer takes one 40-byte record exactly. A 41-byte record exceeds the whole buffer
  // and is dropped, and a length of 2^64-1 is dropped too rather than wrapping round to a small
  // size.
  perf::CPerfLogWriter writer(path_, n + 20);
  write(writer, 1, n);
  EXPECT_FALSE(exists(path_));
  write(writer, 2, n + 1);
  writer.Write(3, ~uint64_t(0), "");
  writer.Flush();
  const std::vector<perf_test::record_t> all = read_records(path_);
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(1, all[0].header.id);
  EXPECT_EQ(n, all[0].header.length);
}

TEST_F(PerfLogWriter, ASecondFlushAppendsNothing) {
  perf::CPerfLogWriter writer(path_, 1024);
  write(writer, 1, 3);
  writer.Flush();
  const std::string first = read_file(path_);
  // 3 payload bytes plus the 20-byte header.
  EXPECT_EQ(23u, first.size());
  // The buffer is empty after a flush, so a second flush leaves the file unchanged.
  writer.Flush();
  EXPECT_EQ(first, read_file(path_));
}

TEST_F(PerfLogWriter, DestructionFlushes) {
  {
    perf::CPerfLogWriter writer(path_, 1024);
    write(writer, 7, 2);
  }
  ASSERT_EQ(1u, records());
}

TEST_F(PerfLogWriter, EmptyPathDisablesTheWriterAtTheFirstFlush) {
  log_lines_t lines;
  // An empty path is accepted at construction. The failure shows only at the first flush, which
  // logs it once and disables the writer.
  perf::CPerfLogWriter writer("", 1024);
  EXPECT_EQ("", writer.GetPath());
  write(writer, 1, 3);
  writer.Flush();
  EXPECT_TRUE(writer.IsDisabled());
  write(writer, 2, 3);
  writer.Flush();
  EXPECT_EQ(std::vector<std::string>{error_line("Performance logger filepath is empty")},
            lines.With("Performance logger filepath"));
}

TEST_F(PerfLogWriter, FailedFlushLosesItsRecordsAndKeepsTheWriter) {
  log_lines_t lines;
  perf::CPerfLogWriter writer(path_, 1024);
  write(writer, 1, 3);
  // A folder sitting at the file's path makes the flush fail, while the folder check still passes.
  ASSERT_TRUE(boost::filesystem::create_directory(path_));
  writer.Flush();
  EXPECT_FALSE(writer.IsDisabled());
  ASSERT_EQ(1u, lines.With(kFlushFailed).size());
  EXPECT_EQ(error_line(kFlushFailed), lines.With(kFlushFailed)[0]);

  // With the obstacle gone, the next flush succeeds, and the file holds only the later record.
  boost::filesystem::remove(path_);
  write(writer, 2, 3);
  writer.Flush();
  const std::vector<perf_test::record_t> all = read_records(path_);
  ASSERT_EQ(1u, all.size()) << "the record of the failed flush is gone";
  EXPECT_EQ(2, all[0].header.id);
}

TEST_F(PerfLogWriter, CreatedFoldersAre0700AndTheFile0600WhateverTheMask) {
  // 022 is the usual mask and 0 masks nothing, so the expected modes must come from the writer
  // rather than from the mask.
  for (mode_t mask : {mode_t(022), mode_t(0)}) {
    SCOPED_TRACE(mask);
    const std::string top = dir_.file("m" + std::to_string(mask));
    const std::string path = top + "/a/x.bin";
    scoped_umask_t umask(mask);
    // The folders exist right after construction; the file appears only after the flush.
    perf::CPerfLogWriter writer(path, 1024);
    EXPECT_EQ(0700u, mode_of(top));
    EXPECT_EQ(0700u, mode_of(top + "/a"));
    write(writer, 1, 1);
    writer.Flush();
    EXPECT_EQ(0600u, mode_of(path));
  }
}

TEST_F(PerfLogWriter, ALinkAtTheFileNameIsNeverWrittenThrough) {
  log_lines_t lines;
  const std::string target = dir_.file("target");
  std::ofstream(target) << "keep";
  // A symbolic link occupies the file name. The flush must fail rather than write into target, and
  // the writer stays usable afterwards.
  ASSERT_EQ(0, ::symlink(target.c_str(), path_.c_str()));
  perf::CPerfLogWriter writer(path_, 1024);
  write(writer, 1, 3);
  writer.Flush();
  EXPECT_EQ("keep", read_file(target));
  EXPECT_EQ(1u, lines.With(kFlushFailed).size());
  EXPECT_FALSE(writer.IsDisabled());
}

TEST_F(PerfLogWriter, FoldersOthersCouldHavePreparedAreRefused) {
  const std::string real = dir_.file("real");
  ASSERT_TRUE(boost::filesystem::create_directory(real));
  ::chmod(real.c_str(), 0700);
  const std::string link = dir_.file("link");
  ASSERT_EQ(0, ::symlink(real.c_str(), link.c_str()));
  const std::string loose = dir_.file("loose");
  ASSERT_TRUE(boost::filesystem::create_directory(loose));

  struct row_t {
    std::string folder;
    mode_t mode;
    std::string error;
  };
  // link is checked without any mode change, while loose is tried first as 0770 and then as 0707;
  // each message shows the mode in octal.
  const row_t rows[] = {
      {link, 0, "The log folder [" + link + "] is a symbolic link."},
      {loose, 0770, "The log folder [" + loose + "] may be written by its group or by others (mode [770])."},
      {loose, 0707, "The log folder [" + loose + "] may be written by its group or by others (mode [707])."},
  };
  for (const row_t& row : rows) {
    if (row.mode != 0) ::chmod(row.folder.c_str(), row.mode);
    try {
      // Construction itself throws, and nothing is created inside the refused folder.
      perf::CPerfLogWriter writer(row.folder + "/x.bin", 1024);
      ADD_FAILURE() << "no exception for " << row.folder;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(row.error)) << e.what();
    }
    EXPECT_FALSE(exists(row.folder + "/x.bin"));
  }
}

TEST_F(PerfLogWriter, AFolderThatFailsItsCheckAtAFlushDisablesTheWriter) {
  log_lines_t lines;
  const std::string folder = dir_.file("f");
  const std::string path = folder + "/x.bin";
  // The constructor creates f as 0700; loosening it afterwards is noticed only at the flush.
  perf::CPerfLogWriter writer(path, 1024);
  write(writer, 1, 3);
  ::chmod(folder.c_str(), 0777);
  writer.Flush();
  EXPECT_TRUE(writer.IsDisabled());
  EXPECT_FALSE(exists(path));
  const std::vector<std::string> errors = lines.With(kDirectoryFailed);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(error_line(kDirectoryFailed), errors[0]);
  EXPECT_EQ(
      1u, lines.With("The log folder [" + folder + "] may be written by its group or by others (mode [777]).")
              .size());

  ::chmod(folder.c_str(), 0700);
  // Disabling is final: tightening the folder again does not bring the writer back.
  write(writer, 2, 3);
  writer.Flush();
  EXPECT_FALSE(exists(path)) << "disabled is final";
}

TEST_F(PerfLogWriter, ABareFileNameGoesToTheCurrentDirectory) {
  log_lines_t lines;
  perf_test::scoped_cwd_t cwd(dir_.path());
  // A bare name is kept as given and resolved against the current directory. Two flushes append
  // two records, and no directory error is logged.
  perf::CPerfLogWriter writer("x.bin", 1024);
  EXPECT_EQ("x.bin", writer.GetPath());
  write(writer, 1, 1);
  writer.Flush();
  write(writer, 2, 1);
  writer.Flush();
  EXPECT_FALSE(writer.IsDisabled());
  const std::vector<perf_test::record_t> all = read_records(path_);
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(1, all[0].header.id);
  EXPECT_EQ(2, all[1].header.id);
  EXPECT_TRUE(lines.With(kDirectoryFailed).empty());
}

}  // namespace
