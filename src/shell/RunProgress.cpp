/*
 * Turns a run's progress to and from JSON, derives the progress file's path from the settings
 * file's, and compares fingerprints. ToJson writes a format name and a version ahead of the
 * content. FromJson refuses text whose format or version differs, and it turns every JSON library
 * error into ProgressFileError, so callers catch a single type.
 */
#include "shell/RunProgress.h"

#include <nlohmann/json.hpp>

#include "base/Machine.h"

namespace kestrel {

namespace {
constexpr const char* kFormat = "MgrKestrel progress";
// FromJson accepts only this exact format name and version.
constexpr int kVersion = 1;
using nlohmann::json;
}  // namespace

std::string RunProgress::ToJson() const {
  json j;
  j["format"] = kFormat;
  j["version"] = kVersion;
  j["stamp"] = stamp;
  j["fingerprint"] = json::array();
  for (const FingerprintItem& item : fingerprint)
    j["fingerprint"].push_back({{"what", item.what}, {"value", item.value}});
  j["createdTables"] = createdTables;
  j["copiedTables"] = json::object();
  for (const auto& [name, t] : copiedTables)
    j["copiedTables"][name] = {{"rowsRead", t.rowsRead}, {"oracleRows", t.oracleRows}};
  j["statements"] = statements;
  j["finishedSteps"] = finishedSteps;
  j["finished"] = finished;
  // dump(1) indents one space per level.
  return j.dump(1) + "\n";
}

RunProgress RunProgress::FromJson(const std::string& text) {
  RunProgress p;
  try {
    const json j = json::parse(text);
    // value() with a default makes a missing "format" a mismatch rather than a lookup error;
    // is_object is tested first because value() on a non-object throws.
    if (!j.is_object() || j.value("format", "") != kFormat)
      throw ProgressFileError("it has no \"format\": \"" + std::string(kFormat) + "\"");
    // A missing or non-numeric version throws a json exception, and that is reported with the
    // library's message.
    if (j.at("version").get<int>() != kVersion)
      throw ProgressFileError("it has version " + j.at("version").dump() + "; this program reads version " +
                              std::to_string(kVersion));
    p.stamp = j.at("stamp").get<std::string>();
    for (const json& item : j.at("fingerprint"))
      p.fingerprint.push_back({item.at("what").get<std::string>(), item.at("value").get<std::string>()});
    p.createdTables = j.at("createdTables").get<std::set<std::string>>();
    for (const auto& [name, t] : j.at("copiedTables").items())
      p.copiedTables[name] = {t.at("rowsRead").get<int64_t>(), t.at("oracleRows").get<int64_t>()};
    p.statements = j.at("statements").get<std::map<std::string, std::set<std::string>>>();
    p.finishedSteps = j.at("finishedSteps").get<std::map<std::string, int>>();
    p.finished = j.at("finished").get<bool>();
  } catch (const json::exception& e) {
    // A ProgressFileError thrown inside the try is not a json::exception, so it passes through
    // with its own message.
    throw ProgressFileError(e.what());
  }
  return p;
}

std::string ProgressFilePath(const std::string& settingsPath) {
  const size_t slash = LastPathSeparator(settingsPath);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = settingsPath.find_last_of('.');
  // A leading dot marks a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) return settingsPath + ".progress";
  return settingsPath.substr(0, dot) + ".progress";
}

// The first pass walks `now` in order and returns an item that recorded lacks or holds with
// another value; the second returns a recorded item that now lacks. A change of order alone finds
// nothing.
std::string FirstChange(const Fingerprint& recorded, const Fingerprint& now) {
  for (const FingerprintItem& item : now) {
    bool named = false;
    for (const FingerprintItem& old : recorded) {
      if (old.what != item.what) continue;
      named = true;
      if (old.value != item.value) return item.what;
    }
    if (!named) return item.what;
  }
  for (const FingerprintItem& old : recorded) {
    bool named = false;
    for (const FingerprintItem& item : now) named = named || item.what == old.what;
    if (!named) return old.what;
  }
  return {};
}

}  // namespace kestrel
