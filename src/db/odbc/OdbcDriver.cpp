#include "db/odbc/OdbcDriver.h"

#include "db/odbc/OdbcConnection.h"
#include "db/odbc/OdbcConnectionString.h"

namespace kestrel {

namespace {

class OdbcDriver : public Driver {
 public:
  explicit OdbcDriver(std::string connectionTemplate) : template_(std::move(connectionTemplate)) {}
  std::unique_ptr<Connection> Connect(const ConnectParams& params) override {
    return odbc::OdbcConnection::Open(odbc::ExpandTemplate(template_, params),
                                      odbc::DescribeTarget(template_, params), params.loginTimeoutSeconds);
  }

 private:
  std::string template_;
};

}  // namespace

std::unique_ptr<Driver> MakeOdbcDriver(std::string connectionTemplate) {
  return std::make_unique<OdbcDriver>(std::move(connectionTemplate));
}

}  // namespace kestrel
