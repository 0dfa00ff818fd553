#pragma once
// The stand-in's own reading of a column's declared type, as Oracle's parser reads it in CREATE
// TABLE: the kind, its size and length semantics, precision and scale, or Oracle's refusal
// (Oracle Database SQL Language Reference, "Data Types": Oracle Built-in Data Types and ANSI, DB2
// and SQL/DS Data Types; Oracle Database Reference, MAX_STRING_SIZE = STANDARD for the 4000-byte
// VARCHAR2 and 2000-byte CHAR and RAW limits).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace standin {

enum class LengthSemantics { Byte, Char };

struct ColumnType {
  enum class Kind {
    VarChar2, NVarChar2, Char, NChar, Raw,
    Number,  // NUMBER, NUMERIC, DECIMAL, INTEGER, INT, SMALLINT
    Float, Date, Timestamp, Clob, NClob, Blob, Long, LongRaw, BinaryFloat, BinaryDouble
  };
  Kind kind = Kind::VarChar2;
  std::string word;             // the type's name as written, upper case ("NUMBER", "INTEGER")
  int length = 0;               // texts: the declared length; RAW: bytes
  bool charSemantics = false;   // texts: the length counts characters
  int precision = 0;            // Number: 0 when none is declared; Float: binary digits
  int scale = 0;                // Number
  bool hasScale = false;        // Number: rounded to `scale` (a precision or an integer type)
  int fraction = 6;             // Timestamp: digits of a second's fraction
  size_t end = 0;               // where the type (and its parentheses) ends in the text read
};

struct TypeRefusal {
  int code;          // ORA-nnnnn
  std::string text;  // Oracle's message
};

// The type at the start of `text` (blanks before it allowed), that is what follows a column's
// name. An unqualified VARCHAR2 or CHAR size counts in `semantics` (the session's, which the
// caller knows); NCHAR and NVARCHAR2 always count characters.
std::variant<ColumnType, TypeRefusal> ReadColumnType(std::string_view text, LengthSemantics semantics);

}  // namespace standin
