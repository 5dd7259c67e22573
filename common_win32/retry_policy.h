// How often, and how far apart, the installer and the bootstrap ask a server
// again: every limit of their downloads in one place. A "retry" is a request
// sent again after a failed one, after kRetryDelay; an "attempt" is one whole
// try, the first included. Constant; any thread.
#ifndef COMMON_WIN32_RETRY_POLICY_H_
#define COMMON_WIN32_RETRY_POLICY_H_

#include <chrono>
#include <cstdint>

namespace common_win32 {

// The pause before a failed request is sent again, and before the fetch is
// attempted again. A transfer cut after it brought bytes resumes at once.
inline constexpr std::chrono::seconds kRetryDelay{6};

// One download of the installer is retried until its retry count passes
// this: kDownloadRetryLimit + 1 retries, an hour of a server that does not
// answer. A download that may be retried only once has the limit 0.
inline constexpr int kDownloadRetryLimit = 600;
// Answers in a row that end short of their length without a new byte fail
// the download: a server that promises more than it sends is not waited on
// for the hour a failing network gets.
inline constexpr int kMaxFruitlessAnswers = 10;
// Longer than the hour of retries and than a package takes over a slow
// line; a server that keeps a download going without ever finishing it is
// given up here.
inline constexpr std::chrono::hours kMaxDownloadTime{2};

// Attempts of the whole fetch (download address, package and its checks).
inline constexpr int kFetchAttempts = 6;
// Fewer once this much has come down, or after this many "no content"
// answers: the server is there, and more attempts would not change it.
inline constexpr int32_t kLargeFetchBytes = 4 * 1024 * 1024;
inline constexpr int kFetchAttemptsAfterLargeDownload = 3;
inline constexpr int kNoContentAnswersToGiveUp = 3;
inline constexpr int kFetchAttemptsAfterNoContent = 3;

// Retries of one additional file after its first attempt, as long as its
// download needed no retries of its own.
inline constexpr int kAdditionalFileRetries = 3;

// The bootstrap's download is retried until its retry count passes this.
inline constexpr int kBootstrapRetryLimit = 10;

}  // namespace common_win32

#endif  // COMMON_WIN32_RETRY_POLICY_H_
