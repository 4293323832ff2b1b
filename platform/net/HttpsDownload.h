#pragma once
// Downloads of code and other files that must arrive whole and from a verified peer: https on
// every hop, at most five redirects, status 200 with its full Content-Length (unless the caller
// vouches for the file otherwise), time-outs, a cap on the size, and a fresh private folder for the file, which is removed again on any failure or
// cancel. DownloadVerifiedFile keeps the file only when its SHA-256 matches the one expected.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class DownloadError {
    None,
    BadUrl,           // not an https address
    NotHttps,         // redirected to an address that is not https
    TooManyRedirects,
    Connect,
    Tls,              // the peer's certificate or the TLS handshake failed
    Timeout,
    Status,           // the final answer was not 200
    NoLength,         // the answer named no Content-Length
    ShortBody,        // the connection ended before Content-Length bytes arrived
    TooLarge,
    Cancelled,
    File,             // the folder or the file could not be made or written
    NoDigest,         // no SHA-256 to check the file against
    DigestMismatch,
    Transfer,         // any other network failure
};

struct DownloadLimits {
    long connectSeconds = 15;
    long lowSpeedSeconds = 30;          // abort when under lowSpeedBytesPerSecond for this long
    long lowSpeedBytesPerSecond = 1;
    long totalSeconds = 1800;
    std::uint64_t maxBytes = std::uint64_t{1} << 30;
    long maxRedirects = 5;
    // False accepts an answer without Content-Length, read to the connection's end and up to
    // maxBytes; for files whose digest is checked afterwards, so a cut one is still refused.
    bool lengthRequired = true;
};

// Called as bytes arrive with the bytes written and the length announced (0 until the final
// answer's head is in); returning false cancels the download. Runs on the downloading thread.
using DownloadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct DownloadRequest {
    std::string url;
    std::string fileName;                 // the file's name inside the fresh folder; no '/'
    std::string parentFolder;             // where the fresh folder is made; empty: $TMPDIR or /tmp
    std::vector<std::string> headers;     // whole lines without their line end
    DownloadLimits limits;
    DownloadProgress progress;            // may be empty
};

// A downloaded file in a folder of its own (0700, made with mkdtemp; the file 0600). The file
// and the folder go with the object unless Keep() was called.
class DownloadedFile {
public:
    DownloadedFile() = default;
    DownloadedFile(std::string folder, std::string path);
    ~DownloadedFile();
    DownloadedFile(DownloadedFile&& other) noexcept;
    DownloadedFile& operator=(DownloadedFile&& other) noexcept;
    DownloadedFile(const DownloadedFile&) = delete;
    DownloadedFile& operator=(const DownloadedFile&) = delete;

    const std::string& Folder() const { return folder_; }
    const std::string& Path() const { return path_; }
    // The caller takes over the file and its folder (for example once it renamed the file away
    // and removes the folder itself, or hands the file to another program).
    void Keep();
    // Removes the file and its folder now.
    void Remove();

private:
    std::string folder_;
    std::string path_;
};

struct DownloadResult {
    DownloadError error = DownloadError::None;
    std::string errorText;   // English, says why; credentials in URLs masked
    long status = 0;         // of the last answer; 0 when none arrived
    DownloadedFile file;     // set when Ok()
    bool Ok() const { return error == DownloadError::None; }
};

DownloadResult DownloadToFile(const DownloadRequest& request);

// DownloadToFile, then the file's SHA-256 against expectedSha256 (hexadecimal, either case). An
// empty expectation fails with NoDigest before anything is fetched; a mismatch removes the file.
DownloadResult DownloadVerifiedFile(const DownloadRequest& request, std::string_view expectedSha256);
