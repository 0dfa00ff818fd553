#include "support/ComponentBackend.h"

namespace kestrel {

Connection& ComponentBackend::Own() {
  if (!own_) own_ = driver().Connect(Params());
  return *own_;
}

void ComponentBackend::Setup(const std::string& sql) {
  Own().Execute(sql);
}

std::vector<Row> ComponentBackend::Rows(const std::string& query) {
  auto stmt = Own().Prepare(query);
  auto rs = stmt->Query();
  std::vector<Row> rows;
  Row row;
  while (rs->Next(row)) rows.push_back(row);
  return rows;
}

}  // namespace kestrel
