// Running drafthost with the vq_snipta module on a drawing and a script, and
// reading back what it wrote: the transcript, the drawing's tags, entities and
// UCS, the settings file.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace e2ekit {

namespace fs = std::filesystem;


inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(" \r"));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

// The code/value pairs of a DXF text.
inline std::vector<std::pair<std::string, std::string>> dxfTags(const std::string& dxf) {
  std::vector<std::pair<std::string, std::string>> tags;
  std::istringstream in(dxf);
  std::string c, v;
  while (std::getline(in, c) && std::getline(in, v)) tags.emplace_back(trimmed(c), trimmed(v));
  return tags;
}

// "TYPE HANDLE" of every entity of the ENTITIES section, in file order.
inline std::vector<std::string> entitiesOf(const std::string& dxf) {
  std::vector<std::string> out;
  bool inEntities = false;
  std::string type;
  for (const auto& [code, value] : dxfTags(dxf)) {
    if (code == "2" && value == "ENTITIES") inEntities = true;
    if (!inEntities) continue;
    if (code == "0") {
      if (value == "ENDSEC") break;
      type = value;
    } else if (code == "5" && !type.empty()) {
      out.push_back(type + " " + value);
      type.clear();
    }
  }
  return out;
}

// The current UCS as the drawing's header keeps it: $UCSORG, $UCSXDIR and
// $UCSYDIR with their coordinates.
inline std::map<std::string, std::string> headerUcs(const std::string& dxf) {
  std::map<std::string, std::string> ucs;
  std::string var;
  for (const auto& [code, value] : dxfTags(dxf)) {
    if (code == "0" && value == "ENDSEC") break;
    if (code == "9") var = value;
    else if (var.rfind("$UCS", 0) == 0 && code.size() == 2 && code[1] == '0') ucs[var + "/" + code] = value;
  }
  return ucs;
}

inline const std::string kEn = "en-US";
inline const std::string kRu = "ru-RU";

inline const std::string kPromptEn = "\nSelect a contour[Create / Options]: ";
inline const std::string kPromptRu = "\nВыберите контур обрезки[Создать контур / Настройки]: ";
inline const std::string kWaitEn = "\nWait. Loading files ...";
inline const std::string kWaitRu = "\nПодождите.Подгрузка библиотек ...";
// The command's start and the end of the script (ESC at the next Command prompt
// is not reached: the input ends there).
inline const std::string kStart = "Command: vq_snipta\n";
inline const std::string kEnd = "\nCommand: \n";

inline const std::string& promptOf(const std::string& locale) { return locale == kRu ? kPromptRu : kPromptEn; }

// The options dialog as the host prints it. marks: one character per check
// box, 'x' or ' ', for the boxes 100 to 119, 121, 122 and 123 in that order.
inline std::string dialogText(const std::string& locale, const std::string& marks) {
  const bool ru = locale == kRu;
  const char* en[] = {"Options", "Consider this type of AutoCAD objects", "Trim", "points", "single line texts",
                      "multiline texts", "dimensions", "blocks", "rasters", "linear objects", "hatches",
                      "regions", "solids", "multilines", "other objects", "rotate copied objects",
                      "scale copied objects", "to Clipboard", "Help", "Apply", "Exit"};
  const char* rus[] = {"Настройки", "Учитывать данный тип объектов", "Обрезка", "точки", "однострочные тексты",
                       "многострочные тексты", "размеры", "блоки", "растры", "линейные объекты", "штриховки",
                       "области", "2D фигуры", "мультилинии", "остальные типы объектов",
                       "нужен поворот скопированного участка", "возможность изменения масштаба", "в буфер",
                       "Справка", "Применить", "Выход"};
  const char** t = ru ? rus : en;
  EXPECT_EQ(marks.size(), 23u);
  auto box = [&](int id) {
    size_t i = static_cast<size_t>(id < 120 ? id - 100 : id - 101);
    return std::to_string(id) + " [" + marks.at(i) + "]";
  };
  std::string s = std::string("\n[") + t[0] + "]\n";
  s += std::string("  ") + t[1] + " | " + t[2] + "\n";
  s += "  " + box(100) + " " + t[3] + "\n";
  s += "  " + box(101) + " " + t[4] + "\n";
  s += "  " + box(102) + " " + t[5] + "\n";
  // Kinds that can be cut have their trim box on the same row.
  int label = 6;
  for (int id = 103; id <= 117; id += 2) s += "  " + box(id) + " " + t[label++] + " | " + box(id + 1) + "\n";
  s += "  " + box(119) + " " + t[14] + "\n";
  s += "  " + box(121) + " " + t[15] + "\n";
  s += "  " + box(122) + " " + t[16] + "\n";
  s += "  " + box(123) + " " + t[17] + "\n";
  s += std::string("  124 <") + t[18] + "> | 120 <" + t[19] + "> | 2 <" + t[20] + ">\n";
  return s;
}

// Marks of the default record: every box but the clipboard one.
inline const std::string kDefaults = "xxxxxxxxxxxxxxxxxxxxxx ";

// The tags of one entity of the ENTITIES section, from its type to the next 0.
inline std::vector<std::pair<std::string, std::string>> entityTags(const std::string& dxf, const std::string& handle) {
  std::vector<std::pair<std::string, std::string>> tags = dxfTags(dxf), out;
  bool inEntities = false;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].first == "2" && tags[i].second == "ENTITIES") inEntities = true;
    if (!inEntities || tags[i].first != "0" || i + 1 >= tags.size()) continue;
    if (tags[i + 1].first != "5" || tags[i + 1].second != handle) continue;
    out.push_back(tags[i]);
    for (size_t j = i + 1; j < tags.size() && tags[j].first != "0"; ++j) out.push_back(tags[j]);
    break;
  }
  return out;
}

// The values of one group code of a tag list, as numbers.
inline std::vector<double> groupValues(const std::vector<std::pair<std::string, std::string>>& tags,
                                       const std::string& code) {
  std::vector<double> out;
  for (const auto& [c, v] : tags)
    if (c == code) out.push_back(std::stod(v));
  return out;
}

// Model-space entity handles in draw order: ascending sort handle, taken from
// the SORTENTSTABLE when the drawing has one, else the entity's own handle.
inline std::vector<std::string> drawOrderOf(const std::string& dxf) {
  std::map<std::string, unsigned long long> sortKey;
  std::vector<std::pair<std::string, std::string>> tags = dxfTags(dxf);
  bool inTable = false, body = false;
  std::string entity;
  for (const auto& [code, value] : tags) {
    if (code == "0") {
      inTable = value == "SORTENTSTABLE";
      body = false;
      continue;
    }
    if (!inTable) continue;
    if (code == "100" && value == "AcDbSortentsTable") body = true;
    else if (body && code == "331") entity = value;
    else if (body && code == "5" && !entity.empty()) sortKey[entity] = std::stoull(value, nullptr, 16);
  }
  std::vector<std::pair<unsigned long long, std::string>> keyed;
  for (const std::string& e : entitiesOf(dxf)) {
    std::string h = e.substr(e.find(' ') + 1);
    auto it = sortKey.find(h);
    keyed.emplace_back(it != sortKey.end() ? it->second : std::stoull(h, nullptr, 16), h);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

// The lines one of the ezdxf scripts beside these tests prints about a
// drawing (its errors too).
inline std::vector<std::string> ezdxfLines(const std::string& script, const fs::path& drawing) {
  std::string cmd = "/usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) + "/tests/e2e/" + script + "' '" +
                    drawing.string() + "' 2>&1";
  std::vector<std::string> out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    std::string line;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      line += buf;
      if (line.back() != '\n') continue;  // a line longer than the buffer
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      out.push_back(line);
      line.clear();
    }
    if (!line.empty()) out.push_back(line);
    ::pclose(p);
  }
  return out;
}

// ezdxf's verdict on a written drawing: "ok" when it opens without recovery
// and its audit finds no error, else what went wrong.
inline std::string ezdxfVerdict(const fs::path& drawing) {
  std::string out;
  for (const std::string& line : ezdxfLines("ezdxf_audit.py", drawing)) out += (out.empty() ? "" : "\n") + line;
  return out;
}

struct HostRun {
  int exitCode = -1;
  std::string out, err;
  std::string drawing;  // the written drawing
};

class SniptaE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's "Name/param"
    dir = fs::temp_directory_path() / ("vq_e2e_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The module runs from a folder of its own, so that its settings file is
    // the test's and never the build tree's.
    fs::create_directories(dir / "module");
    fs::copy_file(fs::path(VQ_BIN_DIR) / "vqFragmo.so", modulePath());
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path modulePath() const { return dir / "module" / "vqFragmo.so"; }
  fs::path settingsPath() const { return dir / "module" / "copyProps.ini"; }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  HostRun run(const std::string& drawing, const std::string& script, const std::string& locale,
              const std::string& extraArgs = "") {
    fs::path in = write("in.dxf", drawing);
    fs::path s = write("script.txt", script);
    fs::path out = dir / "out.dxf", so = dir / "stdout.txt", se = dir / "stderr.txt";
    fs::remove(out);
    std::string cmd = "'" + std::string(VQ_BIN_DIR) + "/drafthost' '" + in.string() + "' -s '" + s.string() +
                      "' -o '" + out.string() + "' --locale " + locale + " --module '" + modulePath().string() +
                      "' --open-objects " + extraArgs + " </dev/null >'" + so.string() + "' 2>'" + se.string() + "'";
    int status = std::system(cmd.c_str());
    HostRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(so);
    r.err = slurp(se);
    r.drawing = slurp(out);
    return r;
  }

  // A run that changes nothing lasting: clean exit, no object left open, the
  // drawing's entities and UCS as they were, no settings file written.
  void expectNoTrace(const HostRun& r, const std::string& drawing) {
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "drafthost: 0 objects left open\n");
    EXPECT_EQ(entitiesOf(r.drawing), entitiesOf(drawing));
    EXPECT_EQ(headerUcs(r.drawing), headerUcs(drawing));
    EXPECT_FALSE(fs::exists(settingsPath()));
  }

  fs::path dir;
};

struct TranscriptCase {
  const char* name;
  const char* drawing;
  std::string locale;
  std::string script;
  std::string transcript;
};

}  // namespace e2ekit
