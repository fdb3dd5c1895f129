#include "support/schema_verdicts.h"

#include <sstream>
#include <stdexcept>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace msgbridge::testing {

std::vector<std::string> schemaVerdicts(const std::vector<SchemaCase>& cases) {
  std::string input;
  for (const SchemaCase& c : cases) {
    input += nlohmann::json{{"schema", c.schema}, {"instance", c.instance}}.dump() + "\n";
  }
  TempDir home;
  RunOptions options;
  options.tool = MSGBRIDGE_SCHEMA_PYTHON;
  const ToolRun run = runTool({MSGBRIDGE_SCHEMA_CHECK, MSGBRIDGE_PROTOCOL_DIR, "verdicts"}, input,
                              home.path(), options);
  if (run.status != 0) throw std::runtime_error("schema_check.py verdicts failed: " + run.err);
  std::vector<std::string> verdicts;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) verdicts.push_back(line);
  if (verdicts.size() != cases.size()) throw std::runtime_error("schema_check.py: " + run.out);
  return verdicts;
}

}  // namespace msgbridge::testing
