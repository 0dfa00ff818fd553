#include "shell/Config.h"

namespace kestrel {

Config Config::Defaults() {
  Config c;
  c.sqlServerConnectionTemplate =
      "Driver=FreeTDS;Server=$(server);Database=$(database);UID=$(username);PWD=$(password);"
      "TDS_Version=7.4;ClientCharset=UTF-8";
  c.oracleClientLibrary = "libclntsh.so";
  c.catalogueServer = KESTREL_CATALOGUE_SERVER;
  c.catalogueDatabase = KESTREL_CATALOGUE_DATABASE;
  c.catalogueUsername = KESTREL_CATALOGUE_USERNAME;
  c.cataloguePassword = KESTREL_CATALOGUE_PASSWORD;
  c.catalogueConnectionTemplate = KESTREL_CATALOGUE_CONNECTION;
  if (c.catalogueConnectionTemplate.empty()) c.catalogueConnectionTemplate = c.sqlServerConnectionTemplate;
  return c;
}

}  // namespace kestrel
