// Reads arbitrary bytes as the gateway reads what a caller sends: the first
// line is a request target and the rest its body, routed with each method
// (the router parses the target, token, path and query parameters, the
// filters of users and streams, a stream's Last-Event-ID and the body, and
// hands out calls it never makes here); the same bytes are read as a token
// file, a bearer header, an Accept-Encoding value and a stream id, and as the body of every action
// and request that takes JSON.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ActionJson.h"
#include "Compression.h"
#include "JsonInput.h"
#include "QuietDiagnostics.h"
#include "RequestJson.h"
#include "MirrorFeed.h"
#include "Router.h"

namespace {

zelgw::Metrics g_metrics;
zelgw::StreamHub g_hub;
// Never started: the routes read their input, then find it not ready.
zelgw::MirrorFeed g_mirror(nullptr, "inproc://fuzz-nobody", g_hub, 1000);
zelgw::Backend g_backend("inproc://fuzz-nobody", g_metrics, g_mirror);
zelgw::Tokens g_tokens = [] {
  zelgw::Tokens tokens;
  tokens.Parse("fuzz-token-0123456789 control 42\n", nullptr);
  return tokens;
}();
const zelgw::Router g_router(g_backend, g_metrics, &g_tokens, zelgw::RouterOptions());

void Route(const std::string& target, const std::string& body) {
  const std::string lastId = body.substr(0, body.find('\n'));
  for (const auto method :
       {zelgw::http::verb::get, zelgw::http::verb::head, zelgw::http::verb::post, zelgw::http::verb::delete_}) {
    zelgw::Request request(method, target, 11);
    request.set(zelgw::http::field::authorization, "Bearer fuzz-token-0123456789");
    if (lastId.find_first_of(std::string("\r\0", 2)) == std::string::npos) request.set("Last-Event-ID", lastId);
    request.set(zelgw::http::field::content_type, "application/json");
    request.body() = body;
    (void)g_router.Route(request);
  }
}

void ReadBodies(const std::string& text) {
  zeljson::Json json;
  if (!zeljson::Parse(text, json, nullptr)) return;
  for (int action = 2; action <= 9; ++action) {
    zeljson::UserAction read;
    if (zeljson::FromJson(static_cast<ZelTUserPresence::Action>(action), json, read, nullptr))
      (void)zeljson::Text(zeljson::ToJson(read));
  }
  ZelTAddCapability add;
  zeljson::FromJson(json, add, nullptr);
  ZelTQueryUsersPresence users;
  zeljson::FromJson(json, users, nullptr);
  ZelTQueryIntegratedPresence presence;
  if (zeljson::FromJson(json, presence, nullptr)) (void)zeljson::Text(zeljson::RequestJson(presence));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t line = bytes.find('\n');
  const std::string target = bytes.substr(0, line);
  const std::string body = line == std::string::npos ? std::string() : bytes.substr(line + 1);
  // Beast refuses a target with control characters before the router sees it.
  if (target.find_first_of(std::string("\r\0", 2)) == std::string::npos) Route(target, body);
  zelgw::HttpTarget parsed;
  zelgw::ParseTarget(target, parsed, nullptr);
  zelgw::Tokens tokens;
  tokens.Parse(bytes, nullptr);
  std::string token;
  zelgw::BearerToken(bytes, token);
  (void)zelgw::AcceptsGzip(bytes);
  zelgw::StreamId id;
  if (zelgw::StreamId::Parse(target, id) && zelgw::StreamId::Parse(id.ToString(), id) && id.ToString() != target)
    __builtin_trap();
  ReadBodies(body);
  return 0;
}
