/*
 * Fetches an https address into a new file inside a fresh mkdtemp folder, enforcing DownloadLimits
 * through libcurl callbacks. DownloadToFile checks the address, MakeTarget makes the folder and an
 * exclusively created file, and RunTransfer drives one easy handle whose write and progress
 * callbacks share a DownloadTransfer on its stack. A callback ends the transfer by returning 0 or
 * 1 and records why in that struct. RunTransfer then ranks the reasons: callback flags first, then
 * the libcurl code, then checks on the completed answer. A DownloadedFile owns the folder, so any
 * failure returned before it is moved into the result removes what was made.
 */
#include "platform/net/HttpsDownload.h"

#include "platform/net/CurlShared.h"
#include "platform/net/FileDigest.h"
#include "platform/net/HttpClient.h"
#include "platform/system/AtomicFileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// What the callbacks of one download share; owned by DownloadToFile's frame.
struct DownloadTransfer {
    // The handle being run, read by CheckHead for the final answer's status and length.
    CURL* easy = nullptr;
    int fd = -1;
    std::uint64_t maxBytes = 0;
    bool lengthRequired = true;
    // Bytes handed to WriteAll so far, compared with total or maxBytes before each chunk.
    std::uint64_t written = 0;
    // The announced Content-Length, or 0 when none was accepted; a non-zero value becomes the cap
    // in WriteBody.
    std::uint64_t total = 0;
    // Set on the first body chunk, so the head is judged once per transfer.
    bool headChecked = false;
    // These four flags and writeErrno are the reasons a callback ended the transfer, read
    // afterwards by CallbackFailure in its own order.
    long badStatus = 0;
    bool noLength = false;
    bool tooLarge = false;
    int writeErrno = 0;
    // Sticky: once the progress function declines, every later progress call aborts too.
    bool cancelled = false;
    // Points into the request, which outlives the transfer; the function it points to may be
    // empty.
    const DownloadProgress* progress = nullptr;
};

// The final answer's status and length are known once its first bytes arrive (libcurl passes no
// body of the redirects it follows).
bool CheckHead(DownloadTransfer& transfer)
{
    // Marked before judging, so later chunks skip this step even when it accepts.
    transfer.headChecked = true;
    const CurlApi& curl = *Curl();
    long status = 0;
    curl.easyGetinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl.easyGetinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Only 200 is accepted. A missing length counts against the download only when lengthRequired
    // is set; otherwise total stays 0 and WriteBody caps at maxBytes. For example, maxBytes 1000
    // and Content-Length 1500 set tooLarge before any byte is written.
    if (status != 200)
        transfer.badStatus = status;
    else if (length < 0)
        transfer.noLength = transfer.lengthRequired;
    else if (static_cast<std::uint64_t>(length) > transfer.maxBytes)
        transfer.tooLarge = true;
    else
        transfer.total = static_cast<std::uint64_t>(length);
    // False exactly when one of the flags above was set, which makes WriteBody return 0.
    return status == 200 && !transfer.noLength && !transfer.tooLarge;
}

// The libcurl write callback. Any return other than size*count ends the transfer with a write
// error, which RunTransfer explains through the flags rather than through the libcurl code.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<DownloadTransfer*>(user);
    const std::size_t bytes = size * count;
    if (!transfer.headChecked && !CheckHead(transfer))
        return 0; // ends the transfer with a write error
    // More than the head announced, or past the cap when it announced nothing.
    if (transfer.written + bytes > (transfer.total != 0 ? transfer.total : transfer.maxBytes)) {
        transfer.tooLarge = true;
        return 0;
    }
    if (!WriteAll(transfer.fd, std::string_view(data, bytes))) {
        // errno is kept only when set, so a failure reported without one still reads as an I/O
        // error.
        transfer.writeErrno = errno != 0 ? errno : EIO;
        return 0;
    }
    // Counted only after a full write, so written matches the bytes in the file.
    transfer.written += bytes;
    return bytes;
}

// The libcurl progress callback. Its own counts are ignored in favour of the bytes written and the
// accepted length; a non-zero return aborts the transfer.
int ReportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<DownloadTransfer*>(user);
    // An empty progress function never cancels.
    if (*transfer.progress && !(*transfer.progress)(transfer.written, transfer.total))
        transfer.cancelled = true;
    return transfer.cancelled ? 1 : 0;
}

void SetDownloadOptions(CURL* easy, const DownloadRequest& request, DownloadTransfer& transfer, curl_slist* headers)
{
    const DownloadLimits& limits = request.limits;
    SetCurlTransport(easy, request.url, TransportFor(limits, "https"), headers);
    // &transfer becomes the user pointer that both callbacks cast back, so it must outlive
    // easyPerform, as it does in RunTransfer.
    SetCurlSink(easy, limits.maxBytes, WriteBody, ReportProgress, &transfer);
}

DownloadResult Failure(DownloadError error, std::string text, long status = 0)
{
    DownloadResult result;
    result.error = error;
    result.errorText = std::move(text);
    result.status = status;
    return result;
}

// Maps the libcurl code of a transfer that no callback ended. Connect and Tls failures are built
// without a status.
DownloadResult CurlFailure(CURLcode code, const DownloadTransfer& transfer, const std::string& url, long status)
{
    const std::string where = MaskUrlCredentials(url);
    const std::string why = Curl()->easyStrerror(code);
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Failure(DownloadError::NotHttps, "The download from " + where + " was redirected to an address that is not https", status);
    case CURLE_TOO_MANY_REDIRECTS:
        return Failure(DownloadError::TooManyRedirects, "The download from " + where + " was redirected too many times", status);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return Failure(DownloadError::Connect, "Cannot connect to the server of " + where + ": " + why);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return Failure(DownloadError::Tls, "The server of " + where + " could not be verified: " + why);
    case CURLE_OPERATION_TIMEDOUT:
        return Failure(DownloadError::Timeout, "The download from " + where + " timed out", status);
    case CURLE_PARTIAL_FILE:
        // The message uses total, which stays 0 when the head named no length.
        return Failure(DownloadError::ShortBody, "The download from " + where + " ended after " + std::to_string(transfer.written)
            + " of " + std::to_string(transfer.total) + " bytes", status);
    case CURLE_FILESIZE_EXCEEDED:
        return Failure(DownloadError::TooLarge, "The file at " + where + " is larger than the limit", status);
    default:
        return Failure(DownloadError::Transfer, "The download from " + where + " failed: " + why, status);
    }
}

// Why a transfer failed that our own callbacks ended, if they did.
DownloadResult CallbackFailure(const DownloadTransfer& transfer, const DownloadRequest& request, long status)
{
    // Only one reason is reported, in this order. An empty result means the transfer ended for a
    // reason of libcurl's own, or did not fail.
    const std::string where = MaskUrlCredentials(request.url);
    if (transfer.cancelled)
        return Failure(DownloadError::Cancelled, "The download from " + where + " was cancelled", status);
    if (transfer.badStatus != 0)
        return Failure(DownloadError::Status, "The server answered " + std::to_string(transfer.badStatus) + " to " + where, status);
    if (transfer.noLength)
        return Failure(DownloadError::NoLength, "The server named no length for " + where, status);
    if (transfer.tooLarge)
        return Failure(DownloadError::TooLarge, "The file at " + where + " is larger than the limit", status);
    if (transfer.writeErrno != 0)
        return Failure(DownloadError::File, "Cannot write the downloaded file: " + std::string(std::strerror(transfer.writeErrno)), status);
    return {};
}

// A completed transfer still fails when the last answer was not 200 or was cut short.
DownloadResult CompletedFailure(const DownloadTransfer& transfer, const DownloadRequest& request, long status)
{
    // The head is checked again here because a 200 answer with an empty body never calls
    // WriteBody, so CheckHead may not have run.
    const std::string where = MaskUrlCredentials(request.url);
    if (status != 200)
        return Failure(DownloadError::Status, "The server answered " + std::to_string(status) + " to " + where, status);
    curl_off_t length = -1;
    Curl()->easyGetinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0 && request.limits.lengthRequired)
        return Failure(DownloadError::NoLength, "The server named no length for " + where, status);
    // With a length, written must equal it exactly; fewer bytes mean the connection closed early.
    if (length >= 0 && transfer.written != static_cast<std::uint64_t>(length))
        return Failure(DownloadError::ShortBody, "The download from " + where + " ended after " + std::to_string(transfer.written)
            + " of " + std::to_string(length) + " bytes", status);
    return {};
}

std::string TemporaryParent()
{
    // Only an absolute TMPDIR is used; an unset, empty or relative value falls back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

bool UsableFileName(const std::string& name)
{
    // Keeps the path a single entry inside the fresh folder: no separator, no . or .., and no NUL
    // that would cut c_str() short.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The fresh folder and the empty file in it, or a File failure.
DownloadResult MakeTarget(const DownloadRequest& request, int& fd)
{
    if (!UsableFileName(request.fileName))
        return Failure(DownloadError::File, "The download has no usable file name");
    const std::string parent = request.parentFolder.empty() ? TemporaryParent() : request.parentFolder;
    // mkdtemp replaces the six X's with a unique suffix and makes the folder 0700.
    std::string folder = parent + "/.larkspindle-download-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return Failure(DownloadError::File, "Cannot make a folder for the download in " + parent + ": " + std::strerror(errno));
    const std::string path = folder + "/" + request.fileName;
    // O_EXCL and O_NOFOLLOW make open fail rather than reuse an existing file or follow a link at
    // that path; 0600 keeps the file private.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    DownloadResult result;
    // The result owns the folder before open is checked, so the failure return below drops it and
    // its destructor removes the folder.
    result.file = DownloadedFile(folder, path);
    if (fd < 0) {
        // errno is read at once, before building the message can change it.
        const int error = errno;
        return Failure(DownloadError::File, "Cannot create the download file " + path + ": " + std::strerror(error));
    }
    return result;
}

DownloadResult RunTransfer(const DownloadRequest& request, int fd)
{
    std::string whyNot;
    // whyNot receives the reason when no handle can be made.
    CurlEasy easy = NewCurlEasy(whyNot);
    if (!easy)
        return Failure(DownloadError::Transfer, whyNot + " (" + MaskUrlCredentials(request.url) + ")");
    DownloadTransfer transfer;
    transfer.easy = easy.get();
    transfer.fd = fd;
    transfer.maxBytes = request.limits.maxBytes;
    transfer.lengthRequired = request.limits.lengthRequired;
    transfer.progress = &request.progress;
    const CurlHeaders headers = CurlHeaderList(request.headers);
    SetDownloadOptions(easy.get(), request, transfer, headers.get());
    const CurlApi& curl = *Curl();
    const CURLcode code = curl.easyPerform(easy.get());
    long status = 0;
    curl.easyGetinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // Callback flags come first. A transfer that a callback ended reports only a write error or an
    // abort from libcurl, which CurlFailure would show as a plain Transfer failure.
    DownloadResult result = CallbackFailure(transfer, request, status);
    if (result.Ok() && code != CURLE_OK)
        result = CurlFailure(code, transfer, request.url, status);
    // Only a transfer with CURLE_OK and no flags set reaches the checks on the completed answer.
    if (result.Ok())
        result = CompletedFailure(transfer, request, status);
    // Every outcome carries the last status, including Connect and Tls failures that were built
    // without one.
    result.status = status;
    return result;
}

} // namespace

DownloadedFile::DownloadedFile(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}

DownloadedFile::~DownloadedFile()
{
    Remove();
}

DownloadedFile::DownloadedFile(DownloadedFile&& other) noexcept
    : folder_(std::move(other.folder_)), path_(std::move(other.path_))
{
    // A moved-from string has an unspecified value; clearing both leaves other owning nothing, so
    // its destructor removes nothing.
    other.Keep();
}

DownloadedFile& DownloadedFile::operator=(DownloadedFile&& other) noexcept
{
    if (this != &other) {
        // The file this object held is removed before it takes over other's.
        Remove();
        folder_ = std::move(other.folder_);
        path_ = std::move(other.path_);
        other.Keep();
    }
    return *this;
}

void DownloadedFile::Keep()
{
    folder_.clear();
    path_.clear();
}

void DownloadedFile::Remove()
{
    // Errors are ignored in both steps; remove_all also takes the file if unlink failed.
    if (!path_.empty())
        unlink(path_.c_str());
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Clearing makes later calls and the destructor do nothing.
    Keep();
}

DownloadResult DownloadToFile(const DownloadRequest& request)
{
    // An address that is not https fails before any folder is made.
    if (!IsHttpsUrl(request.url))
        return Failure(DownloadError::BadUrl, "Only https addresses can be downloaded (" + MaskUrlCredentials(request.url) + ")");
    int fd = -1;
    DownloadResult target = MakeTarget(request, fd);
    if (!target.Ok())
        return target;
    DownloadResult result = RunTransfer(request, fd);
    // close can report a write the kernel deferred, so its failure turns a good result into a File
    // failure; an earlier failure is kept as it was.
    if (close(fd) != 0 && result.Ok())
        result = Failure(DownloadError::File, "Cannot write the downloaded file " + target.file.Path() + ": " + std::strerror(errno), result.status);
    // Moving the file out is what keeps it; on every other path target is destroyed on return.
    if (result.Ok())
        result.file = std::move(target.file);
    return result; // on failure target's file and folder go with it
}

DownloadResult DownloadVerifiedFile(const DownloadRequest& request, std::string_view expectedSha256)
{
    const std::string expected = NormalizedSha256(expectedSha256);
    if (expected.empty())
        return Failure(DownloadError::NoDigest, "No SHA-256 digest is published to check the download from "
            + MaskUrlCredentials(request.url) + " against");
    DownloadResult result = DownloadToFile(request);
    // On a mismatch the file and its folder are removed at once, while status stays that of the
    // good answer.
    if (result.Ok() && FileSha256(result.file.Path()) != expected) {
        result.file.Remove();
        result.error = DownloadError::DigestMismatch;
        result.errorText = "The file downloaded from " + MaskUrlCredentials(request.url) + " does not match its published SHA-256 digest";
    }
    return result;
}
