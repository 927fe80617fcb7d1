#pragma once

// Runs the ffmpeg on the search path for tests that make clips or read a decoder's stream.

#include "video/external_programs.h"
#include "video/subprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivano::test {

// Standard output of an ffmpeg run, which must succeed (a failed expectation otherwise).
inline std::string ffmpeg_output(const std::vector<std::string>& args) {
    const auto ffmpeg = video::find_program("ffmpeg");
    EXPECT_TRUE(ffmpeg) << "ffmpeg is installed by scripts/install-deps.sh";
    if (!ffmpeg) return {};
    video::SubprocessOptions options;
    options.capture_stdout = true;
    video::Subprocess process(*ffmpeg, args, options);
    video::SubprocessResult result = process.wait();
    EXPECT_TRUE(result.finished()) << result.stderr_tail;
    return result.output;
}

}  // namespace brivano::test
