// The language descriptors of the table-driven scanner, one block each.
//
// Keyword and type lists hold their languages' reserved words and common
// built-in types; a word stands in one list only (keywords win over types,
// types over constants). The tests check every list's length, so a change
// here is a change of what the editor colours: review it as such.
#include "nivora_widget_text_editor_core/sintaxis.hpp"

namespace nivora_widget_text_editor_core::sintaxis {

namespace {
using W = std::u32string_view;
using Bloque = std::pair<std::u32string_view, std::u32string_view>;
}  // namespace

// JS: JS and TS.
namespace {
// Unnamed-namespace blocks in one translation unit are all the same namespace, so each array needs
// a name of its own; the language prefix keeps this list and Go's from being a redefinition. The
// arrays have static storage duration, so a descriptor that refers to one stays valid for the
// whole run. JS and TS share the list, so TS words such as readonly and abstract count as keywords
// in both.
constexpr W kJsPalabras[] = {
    U"break", U"case", U"catch", U"class", U"const", U"continue", U"debugger", U"default", U"delete", U"do",
    U"else", U"export", U"extends", U"finally", U"for", U"function", U"if", U"import", U"in", U"instanceof",
    U"let", U"new", U"return", U"super", U"switch", U"this", U"throw", U"try", U"typeof", U"var", U"void",
    U"while", U"with", U"yield", U"async", U"await", U"static", U"implements", U"interface", U"private",
    U"protected", U"public", U"readonly", U"enum", U"abstract", U"type", U"as"};
// This table does not ignore case, so object and Object are separate entries, one the TS type and
// one the built-in constructor. void could pass for a TS type too, but it already stands among the
// keywords.
constexpr W kJsTipos[] = {
    U"any", U"never", U"unknown", U"bigint", U"number", U"string", U"boolean", U"symbol", U"object",
    U"Promise", U"JSON", U"Math", U"Array", U"Object", U"Map", U"Set", U"Date"};
// NaN and Infinity start with a capital, and JS also sets mayuscula_es_tipo: they are constants
// only if the lists are consulted before the capital-letter rule.
constexpr W kJsConstantes[] = {
    U"true", U"false", U"null", U"undefined", U"NaN", U"Infinity"};
// An opener with no closer, since such a comment ends with its line. It is an array even for one
// entry because some languages have more: PHP gives two and ASM three.
constexpr W kJsLinea[] = {
    U"//"};
}  // namespace
// Designated initialisers must follow the order in which Sintaxis declares its fields, or the
// block does not compile, so a new field takes the same relative place in every block. constinit
// makes compilation fail if the value would need code at start-up; other static initialisers can
// therefore read it in any order. A namespace-scope const has internal linkage unless an earlier
// declaration says extern. The quote literal is three characters: double quote, single quote and
// backtick. $ belongs to a JS identifier, whereas @ introduces a decorator, hence two fields.
constinit const Sintaxis JS{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kJsPalabras,
    .tipos = kJsTipos,
    .constantes = kJsConstantes,
    .linea = kJsLinea,
    .comillas = U"\"'`",
    .extra_inicio = U"$",
    .sigilos = U"@",
    .mayuscula_es_tipo = true,
};

// GO: Go.
namespace {
// chan, map, struct and interface build types but are reserved words in Go, so they stand here and
// not with the type names.
constexpr W kGoPalabras[] = {
    U"break", U"case", U"chan", U"const", U"continue", U"default", U"defer", U"else", U"fallthrough", U"for",
    U"func", U"go", U"goto", U"if", U"import", U"interface", U"map", U"package", U"range", U"return",
    U"select", U"struct", U"switch", U"type", U"var"};
// Go predeclares these names without reserving them, so a program may reuse one for a variable;
// the table knows spellings, not scopes, and lists it as a type all the same.
constexpr W kGoTipos[] = {
    U"bool", U"byte", U"complex64", U"complex128", U"error", U"float32", U"float64", U"int", U"int8", U"int16",
    U"int32", U"int64", U"rune", U"string", U"uint", U"uint8", U"uint16", U"uint32", U"uint64", U"uintptr",
    U"any"};
// iota is no fixed value: it counts from 0 within a const group. It sits here because it is used
// where a constant would be.
constexpr W kGoConstantes[] = {
    U"true", U"false", U"nil", U"iota"};
constexpr W kGoLinea[] = {
    U"//"};
}  // namespace
// The backtick opens Go's raw strings, which may span lines and give the backslash no special
// meaning. mayuscula_es_tipo is left out because a capital in Go marks an exported name of any
// kind: with it, Println in fmt.Println would pass for a type.
constinit const Sintaxis GO{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kGoPalabras,
    .tipos = kGoTipos,
    .constantes = kGoConstantes,
    .linea = kGoLinea,
    .comillas = U"\"'`",
};

// C: C and C++.
namespace {
// One list serves both languages, so class, template or this is a keyword in a plain C source as
// well, even where it is used there as an ordinary name.
constexpr W kCPalabras[] = {
    U"auto", U"break", U"case", U"const", U"continue", U"default", U"do", U"else", U"enum", U"extern", U"for",
    U"goto", U"if", U"inline", U"register", U"return", U"sizeof", U"static", U"struct", U"switch", U"typedef",
    U"union", U"volatile", U"while", U"class", U"namespace", U"template", U"typename", U"virtual",
    U"constexpr", U"public", U"private", U"protected", U"new", U"delete", U"using", U"operator", U"friend",
    U"this", U"throw", U"try", U"catch", U"explicit"};
// Entries are single words, so a type such as unsigned long int is covered by three separate
// matches. The sized names and size_t are library typedefs, not reserved words, and need their own
// entries.
constexpr W kCTipos[] = {
    U"int", U"char", U"float", U"double", U"void", U"long", U"short", U"unsigned", U"signed", U"bool",
    U"size_t", U"wchar_t", U"int8_t", U"int16_t", U"int32_t", U"int64_t", U"uint8_t", U"uint16_t", U"uint32_t",
    U"uint64_t"};
// NULL is a macro and nullptr a C++ keyword; both are here for their role as values.
constexpr W kCConstantes[] = {
    U"true", U"false", U"NULL", U"nullptr"};
constexpr W kCLinea[] = {
    U"//"};
}  // namespace
// This is the one table that sets directivas. In C a # at the start of a line introduces a
// preprocessor directive, so it must not appear in linea as it does for RUBY or SHELL, or an
// #include would be taken for a comment.
constinit const Sintaxis C{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kCPalabras,
    .tipos = kCTipos,
    .constantes = kCConstantes,
    .linea = kCLinea,
    .comillas = U"\"'",
    .directivas = true,
};

// JAVA: Java and Kotlin.
namespace {
// Java and Kotlin share this list. Kotlin's data, open and internal are reserved only in certain
// positions, but a word list cannot express position, so a variable called data matches too.
// object is Kotlin's keyword and does not clash with Object below, since case counts.
constexpr W kJavaPalabras[] = {
    U"abstract", U"assert", U"break", U"case", U"catch", U"class", U"continue", U"default", U"do", U"else",
    U"enum", U"extends", U"final", U"finally", U"for", U"if", U"implements", U"import", U"instanceof",
    U"interface", U"native", U"new", U"package", U"private", U"protected", U"public", U"return", U"static",
    U"super", U"switch", U"synchronized", U"this", U"throw", U"throws", U"transient", U"try", U"void",
    U"volatile", U"while", U"companion", U"lateinit", U"suspend", U"when", U"fun", U"val", U"var", U"object",
    U"data", U"sealed", U"open", U"override", U"internal"};
// Primitive and boxed names are both spelled out because case counts: int needs an entry apart
// from Integer. Kotlin's Int has none and is left to the capital-letter rule.
constexpr W kJavaTipos[] = {
    U"Unit", U"Any", U"List", U"Map", U"Set", U"String", U"Integer", U"Long", U"Double", U"Float", U"Boolean",
    U"Character", U"Byte", U"Short", U"Object", U"int", U"long", U"double", U"float", U"boolean", U"char",
    U"byte", U"short"};
// it is not a literal but the implicit parameter of a Kotlin lambda, placed here to share the
// treatment of constants.
constexpr W kJavaConstantes[] = {
    U"true", U"false", U"null", U"it"};
constexpr W kJavaLinea[] = {
    U"//"};
}  // namespace
// @ covers annotations such as @Override in both languages.
constinit const Sintaxis JAVA{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kJavaPalabras,
    .tipos = kJavaTipos,
    .constantes = kJavaConstantes,
    .linea = kJavaLinea,
    .comillas = U"\"'",
    .sigilos = U"@",
    .mayuscula_es_tipo = true,
};

// RUBY: Ruby.
namespace {
// defined? can match only while the question mark counts as part of a word, which RUBY's
// extra_cuerpo provides. Without it the word would end at defined, which is not in the list.
constexpr W kRubyPalabras[] = {
    U"alias", U"and", U"begin", U"break", U"case", U"class", U"def", U"defined?", U"do", U"else", U"elsif",
    U"end", U"ensure", U"for", U"if", U"in", U"module", U"next", U"not", U"or", U"rescue", U"retry", U"return",
    U"self", U"super", U"then", U"undef", U"unless", U"until", U"when", U"while", U"yield", U"require",
    U"require_relative"};
constexpr W kRubyTipos[] = {
    U"Integer", U"Float", U"String", U"Array", U"Hash", U"Symbol", U"Range", U"Struct"};
constexpr W kRubyConstantes[] = {
    U"true", U"false", U"nil", U"__FILE__"};
constexpr W kRubyLinea[] = {
    U"#"};
}  // namespace
// No bloque is given, so # is the one comment form this table describes. The ? and ! let method
// names such as empty? and save! stay whole. @ and $ are part of the name of an instance or global
// variable, so they stand in extra_inicio and not in sigilos as JS has its @.
constinit const Sintaxis RUBY{
    .palabras = kRubyPalabras,
    .tipos = kRubyTipos,
    .constantes = kRubyConstantes,
    .linea = kRubyLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"?!",
    .extra_inicio = U"@$",
    .mayuscula_es_tipo = true,
};

// PHP: PHP.
namespace {
// array and list are language constructs in PHP as well as names of types or shapes; being here,
// they must stay out of the type list. elseif is one word and needs its own entry, while "else if"
// is met by two.
constexpr W kPhpPalabras[] = {
    U"abstract", U"and", U"array", U"as", U"break", U"case", U"catch", U"class", U"clone", U"const",
    U"continue", U"default", U"do", U"echo", U"else", U"elseif", U"empty", U"endif", U"enum", U"extends",
    U"final", U"finally", U"fn", U"for", U"foreach", U"function", U"global", U"if", U"implements", U"include",
    U"instanceof", U"interface", U"isset", U"list", U"match", U"namespace", U"new", U"or", U"print",
    U"private", U"protected", U"public", U"require", U"return", U"static", U"switch", U"throw", U"trait",
    U"try", U"unset", U"use", U"var", U"while", U"yield"};
constexpr W kPhpTipos[] = {
    U"int", U"float", U"bool", U"string", U"void", U"callable", U"iterable", U"mixed", U"object", U"never"};
// PHP accepts these literals in any case, but this table compares case, so the lower and upper
// spellings are separate entries. $this includes its dollar sign and depends on PHP's extra_inicio
// holding $: otherwise the word would begin at this.
constexpr W kPhpConstantes[] = {
    U"true", U"false", U"null", U"TRUE", U"FALSE", U"NULL", U"$this"};
// PHP takes both comment styles, and neither opener is a prefix of the other, so their order has
// no effect.
constexpr W kPhpLinea[] = {
    U"//", U"#"};
}  // namespace
// Variables carry their $ as part of the name, so $ may start a word. @ is PHP's error-suppressing
// operator, a mark in front of an expression and not part of a name.
constinit const Sintaxis PHP{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kPhpPalabras,
    .tipos = kPhpTipos,
    .constantes = kPhpConstantes,
    .linea = kPhpLinea,
    .comillas = U"\"'",
    .extra_inicio = U"$",
    .sigilos = U"@",
    .mayuscula_es_tipo = true,
};

// SWIFT: Swift.
namespace {
// self is listed in lower case only. Self, which names the enclosing type, differs by case and so
// falls to the capital-letter rule.
constexpr W kSwiftPalabras[] = {
    U"associatedtype", U"class", U"deinit", U"enum", U"extension", U"fileprivate", U"func", U"import", U"init",
    U"inout", U"internal", U"let", U"open", U"private", U"protocol", U"public", U"static", U"struct",
    U"subscript", U"typealias", U"var", U"break", U"case", U"continue", U"default", U"defer", U"do", U"else",
    U"for", U"guard", U"if", U"in", U"repeat", U"return", U"switch", U"where", U"while", U"as", U"catch",
    U"is", U"super", U"self", U"throw", U"throws", U"try"};
constexpr W kSwiftTipos[] = {
    U"Int", U"Double", U"Float", U"Bool", U"String", U"Character", U"Optional", U"Array", U"Dictionary",
    U"Set", U"Void"};
constexpr W kSwiftConstantes[] = {
    U"true", U"false", U"nil"};
constexpr W kSwiftLinea[] = {
    U"//"};
}  // namespace
// The @ stands before attributes such as @escaping.
constinit const Sintaxis SWIFT{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kSwiftPalabras,
    .tipos = kSwiftTipos,
    .constantes = kSwiftConstantes,
    .linea = kSwiftLinea,
    .comillas = U"\"'",
    .sigilos = U"@",
    .mayuscula_es_tipo = true,
};

// LUA: Lua.
namespace {
// Together with true, false and nil in the constants, this is the full set of Lua's reserved
// words; self is not reserved.
constexpr W kLuaPalabras[] = {
    U"and", U"break", U"do", U"else", U"elseif", U"end", U"for", U"function", U"goto", U"if", U"in", U"local",
    U"not", U"or", U"repeat", U"return", U"then", U"until", U"while"};
// These are names that Lua's type() returns as strings, not syntax. Its other two results,
// function and nil, already stand in the keyword and constant lists. string and table also name
// standard libraries, so the first word of string.format matches here.
constexpr W kLuaTipos[] = {
    U"string", U"number", U"boolean", U"table", U"userdata", U"thread"};
// self is the hidden parameter of a method defined with a colon, an ordinary name that Lua does
// not reserve.
constexpr W kLuaConstantes[] = {
    U"true", U"false", U"nil", U"self"};
constexpr W kLuaLinea[] = {
    U"--"};
}  // namespace
// The block opener begins with the line-comment opener, so the block has to be tried first. Take
// "--[[ a ]] x = 1": tested for -- first, the whole line would be a comment and a block over
// several lines would end at its first line break; tested for --[[ first, the comment stops at ]]
// and x is code again.
constinit const Sintaxis LUA{
    .bloque = Bloque{U"--[[", U"]]"},
    .palabras = kLuaPalabras,
    .tipos = kLuaTipos,
    .constantes = kLuaConstantes,
    .linea = kLuaLinea,
    .comillas = U"\"'",
};

// ZIG: Zig.
namespace {
// error is a keyword in Zig, used to declare error sets, whereas anyerror is a type and stands
// below.
constexpr W kZigPalabras[] = {
    U"and", U"async", U"await", U"break", U"catch", U"comptime", U"const", U"continue", U"defer", U"else",
    U"enum", U"errdefer", U"error", U"export", U"extern", U"fn", U"for", U"if", U"inline", U"or", U"orelse",
    U"packed", U"pub", U"return", U"struct", U"switch", U"test", U"try", U"union", U"unreachable",
    U"usingnamespace", U"var", U"while"};
// Zig allows integers of arbitrary width, such as u7; the list holds the usual widths and has no
// pattern for the rest. type is itself a type in Zig, so it is here and not among the keywords as
// in JS or GO.
constexpr W kZigTipos[] = {
    U"i8", U"i16", U"i32", U"i64", U"u8", U"u16", U"u32", U"u64", U"usize", U"isize", U"f32", U"f64", U"bool",
    U"void", U"anyerror", U"anytype", U"c_int", U"comptime_int", U"comptime_float", U"noreturn", U"type"};
constexpr W kZigConstantes[] = {
    U"true", U"false", U"null", U"undefined"};
// Zig's doc comments, /// and //!, start with the same two slashes and need no entries of their
// own.
constexpr W kZigLinea[] = {
    U"//"};
}  // namespace
constinit const Sintaxis ZIG{
    .palabras = kZigPalabras,
    .tipos = kZigTipos,
    .constantes = kZigConstantes,
    .linea = kZigLinea,
    .comillas = U"\"'",
    .mayuscula_es_tipo = true,
};

// HASKELL: Haskell.
namespace {
// type and data declare types in Haskell and are keywords; the names they introduce must start
// with a capital, which the descriptor's capital-letter rule covers.
constexpr W kHaskellPalabras[] = {
    U"case", U"class", U"data", U"default", U"deriving", U"do", U"else", U"foreign", U"if", U"import", U"in",
    U"infix", U"infixl", U"infixr", U"instance", U"let", U"module", U"newtype", U"of", U"then", U"type",
    U"where"};
constexpr W kHaskellTipos[] = {
    U"Int", U"Integer", U"Double", U"Float", U"Char", U"String", U"Bool", U"Maybe", U"Either", U"IO"};
// All four are capitalised data constructors, so they depend on the lists being consulted before
// mayuscula_es_tipo applies; otherwise each would count as a type.
constexpr W kHaskellConstantes[] = {
    U"True", U"False", U"Nothing", U"Just"};
constexpr W kHaskellLinea[] = {
    U"--"};
}  // namespace
// The apostrophe has two roles, told apart by position. In foldl' it follows a letter and
// extra_cuerpo keeps it in the name; at the start of 'a' it opens a character literal. Were it
// missing from extra_cuerpo, foldl' would open a literal that takes in the code after it.
constinit const Sintaxis HASKELL{
    .bloque = Bloque{U"{-", U"-}"},
    .palabras = kHaskellPalabras,
    .tipos = kHaskellTipos,
    .constantes = kHaskellConstantes,
    .linea = kHaskellLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"'",
    .mayuscula_es_tipo = true,
};

// SHELL: Shell.
namespace {
// Opening and closing words are both listed, as fi, esac and done are reserved just as if, case
// and do are. Builtins such as source, shift and trap are treated as keywords too.
constexpr W kShellPalabras[] = {
    U"if", U"then", U"else", U"elif", U"fi", U"case", U"esac", U"for", U"while", U"until", U"do", U"done",
    U"in", U"function", U"select", U"return", U"break", U"continue", U"local", U"export", U"readonly",
    U"declare", U"trap", U"source", U"exit", U"shift"};
// Shell has no types, so this list carries common commands, giving them a look distinct from
// keywords. A command absent from it is simply plain text.
constexpr W kShellTipos[] = {
    U"awk", U"cat", U"grep", U"sed", U"xargs", U"curl", U"echo", U"printf", U"cd", U"ls", U"cp", U"mv", U"rm",
    U"mkdir", U"find", U"sort", U"uniq", U"head", U"tail", U"tr", U"cut", U"chmod", U"wget", U"test"};
// true and false are commands in a shell, but they are used as truth values and so are kept out of
// the command list above.
constexpr W kShellConstantes[] = {
    U"true", U"false"};
constexpr W kShellLinea[] = {
    U"#"};
}  // namespace
// $ may start a word, so that $HOME is taken together with its dollar sign. The capital-letter
// rule is off, since capitals are the custom for environment variables.
constinit const Sintaxis SHELL{
    .palabras = kShellPalabras,
    .tipos = kShellTipos,
    .constantes = kShellConstantes,
    .linea = kShellLinea,
    .comillas = U"\"'",
    .extra_inicio = U"$",
};

// SQL: SQL.
namespace {
// Entries are in lower case, while SQL is often typed in capitals; they match either way only
// because the descriptor sets ignora_caja. null is here and not with true and false, because IS
// NULL and NOT NULL make it part of the grammar, and a word may stand in one list only.
constexpr W kSqlPalabras[] = {
    U"select", U"from", U"where", U"insert", U"into", U"update", U"delete", U"set", U"values", U"create",
    U"table", U"drop", U"alter", U"add", U"column", U"index", U"view", U"as", U"on", U"join", U"inner",
    U"left", U"right", U"outer", U"full", U"union", U"all", U"distinct", U"order", U"by", U"group", U"having",
    U"limit", U"offset", U"and", U"or", U"not", U"in", U"is", U"null", U"like", U"between", U"exists", U"case",
    U"when", U"then", U"else", U"end", U"primary", U"key", U"foreign", U"references", U"constraint", U"unique",
    U"default", U"check", U"begin", U"commit", U"rollback", U"transaction", U"returning", U"with", U"grant",
    U"revoke"};
// The list mixes standard types with PostgreSQL ones such as serial, jsonb and bytea. With case
// ignored, an addition must differ from the words of the other lists in more than its capitals.
constexpr W kSqlTipos[] = {
    U"int", U"integer", U"bigint", U"smallint", U"serial", U"real", U"float", U"double", U"numeric",
    U"decimal", U"text", U"varchar", U"char", U"boolean", U"date", U"time", U"timestamp", U"interval", U"uuid",
    U"json", U"jsonb", U"bytea"};
constexpr W kSqlConstantes[] = {
    U"true", U"false"};
constexpr W kSqlLinea[] = {
    U"--"};
}  // namespace
// ignora_caja makes SELECT, Select and select the same word. The double quote normally delimits an
// identifier in standard SQL and not a string; here both quotes get the same treatment. The two
// comment openers share no first character, so neither can hide the other.
constinit const Sintaxis SQL{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kSqlPalabras,
    .tipos = kSqlTipos,
    .constantes = kSqlConstantes,
    .linea = kSqlLinea,
    .comillas = U"'\"",
    .ignora_caja = true,
};

// RHAI: Rhai.
namespace {
constexpr W kRhaiPalabras[] = {
    U"fn", U"let", U"const", U"if", U"else", U"switch", U"while", U"loop", U"for", U"in", U"do", U"until",
    U"break", U"continue", U"return", U"throw", U"try", U"catch", U"import", U"export", U"private"};
// timestamp, array and map name kinds of value in Rhai, which is dynamically typed, so they are
// not keywords of the language.
constexpr W kRhaiTipos[] = {
    U"int", U"float", U"bool", U"char", U"string", U"timestamp", U"array", U"map"};
constexpr W kRhaiConstantes[] = {
    U"true", U"false"};
constexpr W kRhaiLinea[] = {
    U"//"};
}  // namespace
// With no capital-letter rule and no extra characters, words are classed by the lists alone.
constinit const Sintaxis RHAI{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kRhaiPalabras,
    .tipos = kRhaiTipos,
    .constantes = kRhaiConstantes,
    .linea = kRhaiLinea,
    .comillas = U"\"'",
};

// CSHARP: C#.
namespace {
// Several entries are contextual in C#: get, set, init, value-like names and when have meaning
// only in certain places and may be ordinary names elsewhere. The list matches them everywhere.
constexpr W kCsharpPalabras[] = {
    U"abstract", U"as", U"base", U"break", U"case", U"catch", U"checked", U"class", U"const", U"continue",
    U"default", U"delegate", U"do", U"else", U"enum", U"event", U"explicit", U"extern", U"finally", U"fixed",
    U"for", U"foreach", U"goto", U"if", U"implicit", U"in", U"interface", U"internal", U"is", U"lock",
    U"namespace", U"new", U"operator", U"out", U"override", U"params", U"private", U"protected", U"public",
    U"readonly", U"ref", U"return", U"sealed", U"sizeof", U"stackalloc", U"static", U"struct", U"switch",
    U"this", U"throw", U"try", U"typeof", U"unchecked", U"unsafe", U"using", U"virtual", U"volatile", U"while",
    U"async", U"await", U"var", U"record", U"nameof", U"yield", U"get", U"set", U"init", U"where", U"when"};
// object and string are aliases for library types; their long forms, Object and String, are
// reached through the capital-letter rule instead.
constexpr W kCsharpTipos[] = {
    U"bool", U"byte", U"sbyte", U"char", U"decimal", U"double", U"float", U"int", U"uint", U"nint", U"nuint",
    U"long", U"ulong", U"short", U"ushort", U"object", U"string", U"dynamic"};
// value is the implicit parameter of a property setter and no literal, which is why it appears
// beside null.
constexpr W kCsharpConstantes[] = {
    U"true", U"false", U"null", U"value"};
constexpr W kCsharpLinea[] = {
    U"//"};
}  // namespace
// C# documentation comments start with ///, which the plain // entry already covers.
constinit const Sintaxis CSHARP{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kCsharpPalabras,
    .tipos = kCsharpTipos,
    .constantes = kCsharpConstantes,
    .linea = kCsharpLinea,
    .comillas = U"\"'",
    .mayuscula_es_tipo = true,
};

// SCALA: Scala.
namespace {
// Words of Scala 2 and Scala 3 stand side by side: forSome belongs to the older language, given
// and opaque to the newer one.
constexpr W kScalaPalabras[] = {
    U"abstract", U"case", U"catch", U"class", U"def", U"do", U"else", U"extends", U"final", U"finally", U"for",
    U"forSome", U"if", U"implicit", U"import", U"lazy", U"match", U"new", U"object", U"override", U"package",
    U"private", U"protected", U"return", U"sealed", U"super", U"this", U"throw", U"trait", U"try", U"type",
    U"val", U"var", U"while", U"with", U"yield", U"given", U"using", U"enum", U"export", U"then", U"opaque",
    U"inline"};
// Nothing is Scala's bottom type and belongs here, whereas in Haskell the same word is a value and
// stands among the constants.
constexpr W kScalaTipos[] = {
    U"Int", U"Long", U"Double", U"Float", U"Boolean", U"Char", U"Byte", U"Short", U"String", U"Unit", U"Any",
    U"AnyRef", U"AnyVal", U"Nothing", U"Option", U"List", U"Seq", U"Map", U"Set", U"Vector"};
// None, Some and Nil are capitalised values, so they stay constants only when this list is
// consulted before the capital-letter rule.
constexpr W kScalaConstantes[] = {
    U"true", U"false", U"null", U"None", U"Some", U"Nil"};
constexpr W kScalaLinea[] = {
    U"//"};
}  // namespace
// Triple quotes need their own flag because they must be recognised before single ones. Read one
// quote at a time, """a""" gives an empty string from the first two quotes, then a third that
// opens a new string; a line break or a lone quote inside would then be misjudged.
constinit const Sintaxis SCALA{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kScalaPalabras,
    .tipos = kScalaTipos,
    .constantes = kScalaConstantes,
    .linea = kScalaLinea,
    .comillas = U"\"'",
    .sigilos = U"@",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// DART: Dart.
namespace {
// dynamic and void act as types in Dart but are listed as keywords, so they must not be repeated
// below. get, set, show and hide are ordinary names outside their special positions.
constexpr W kDartPalabras[] = {
    U"abstract", U"as", U"assert", U"async", U"await", U"break", U"case", U"catch", U"class", U"const",
    U"continue", U"covariant", U"default", U"deferred", U"do", U"dynamic", U"else", U"enum", U"export",
    U"extends", U"extension", U"external", U"factory", U"final", U"finally", U"for", U"get", U"hide", U"if",
    U"implements", U"import", U"in", U"interface", U"is", U"late", U"library", U"mixin", U"new", U"on",
    U"operator", U"part", U"required", U"rethrow", U"return", U"sealed", U"set", U"show", U"static", U"super",
    U"switch", U"sync", U"this", U"throw", U"try", U"typedef", U"var", U"void", U"while", U"with", U"yield"};
// Function and Record are capitalised library types and do not collide with keywords, as case
// counts here.
constexpr W kDartTipos[] = {
    U"int", U"double", U"num", U"bool", U"String", U"List", U"Map", U"Set", U"Object", U"Future", U"Stream",
    U"Never", U"Iterable", U"Function", U"Record"};
constexpr W kDartConstantes[] = {
    U"true", U"false", U"null"};
constexpr W kDartLinea[] = {
    U"//"};
}  // namespace
// Dart accepts triple strings with either quote character, so the flag concerns both characters in
// comillas. @ covers metadata such as @override.
constinit const Sintaxis DART{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kDartPalabras,
    .tipos = kDartTipos,
    .constantes = kDartConstantes,
    .linea = kDartLinea,
    .comillas = U"\"'",
    .sigilos = U"@",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// NIM: Nim.
namespace {
// Nim spells many operators as words, among them div, mod, shl, shr and notin, so they are matched
// as keywords and not as symbols. object is a keyword here, since it declares a type.
constexpr W kNimPalabras[] = {
    U"addr", U"and", U"as", U"asm", U"bind", U"block", U"break", U"case", U"cast", U"concept", U"const",
    U"continue", U"converter", U"defer", U"discard", U"distinct", U"div", U"do", U"elif", U"else", U"end",
    U"enum", U"except", U"export", U"finally", U"for", U"from", U"func", U"if", U"import", U"in", U"include",
    U"interface", U"is", U"isnot", U"iterator", U"let", U"macro", U"method", U"mixin", U"mod", U"not",
    U"notin", U"object", U"of", U"or", U"out", U"proc", U"ptr", U"raise", U"ref", U"return", U"shl", U"shr",
    U"static", U"template", U"try", U"tuple", U"type", U"using", U"var", U"when", U"while", U"xor", U"yield"};
constexpr W kNimTipos[] = {
    U"int", U"int8", U"int16", U"int32", U"int64", U"uint", U"uint8", U"uint16", U"uint32", U"uint64",
    U"float", U"float32", U"float64", U"bool", U"char", U"string", U"cstring", U"pointer", U"seq",
    U"openArray", U"set"};
// result is the variable Nim creates for a routine's return value; it is assignable and no
// literal.
constexpr W kNimConstantes[] = {
    U"true", U"false", U"nil", U"result"};
constexpr W kNimLinea[] = {
    U"#"};
}  // namespace
// The block opener starts with the line opener, as in Lua: #[ must be tried before #, or "#[ a ]#
// x" would be a comment to the end of the line and x would be lost.
constinit const Sintaxis NIM{
    .bloque = Bloque{U"#[", U"]#"},
    .palabras = kNimPalabras,
    .tipos = kNimTipos,
    .constantes = kNimConstantes,
    .linea = kNimLinea,
    .comillas = U"\"'",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// ELIXIR: Elixir.
namespace {
// Elixir's def family consists of macros, not reserved words, but they read as declarations. Each
// form is entered in full because a whole word is compared: def does not cover defp or defmodule.
constexpr W kElixirPalabras[] = {
    U"def", U"defp", U"defmodule", U"defstruct", U"defmacro", U"defmacrop", U"defprotocol", U"defimpl",
    U"defguard", U"do", U"end", U"fn", U"if", U"else", U"unless", U"case", U"cond", U"with", U"for",
    U"receive", U"after", U"try", U"catch", U"rescue", U"raise", U"throw", U"quote", U"unquote", U"import",
    U"require", U"alias", U"use", U"when", U"in", U"and", U"or", U"not"};
// These are the lower-case names used in type specifications; module names such as String are left
// to the capital-letter rule.
constexpr W kElixirTipos[] = {
    U"atom", U"binary", U"bitstring", U"boolean", U"float", U"integer", U"list", U"map", U"pid", U"tuple"};
constexpr W kElixirConstantes[] = {
    U"true", U"false", U"nil"};
constexpr W kElixirLinea[] = {
    U"#"};
}  // namespace
// ? and ! may end a function name, as in File.exists? and File.read!, so they belong to the word's
// body. @ stands before module attributes such as @doc, and the triple flag serves the heredocs
// that usually follow them.
constinit const Sintaxis ELIXIR{
    .palabras = kElixirPalabras,
    .tipos = kElixirTipos,
    .constantes = kElixirConstantes,
    .linea = kElixirLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"?!",
    .sigilos = U"@",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// ERLANG: Erlang.
namespace {
// Erlang writes its bitwise and short-circuit operators as words, from band and bsl to andalso, so
// they belong in the keyword list.
constexpr W kErlangPalabras[] = {
    U"after", U"and", U"andalso", U"band", U"begin", U"bnot", U"bor", U"bsl", U"bsr", U"bxor", U"case",
    U"catch", U"cond", U"div", U"end", U"fun", U"if", U"let", U"not", U"of", U"or", U"orelse", U"receive",
    U"rem", U"try", U"when", U"xor"};
constexpr W kErlangTipos[] = {
    U"atom", U"binary", U"boolean", U"float", U"integer", U"list", U"pid", U"port", U"reference", U"term"};
// In Erlang all five are atoms, true and false included. ok, error and undefined have no special
// status in the language; they are listed for their conventional use as results.
constexpr W kErlangConstantes[] = {
    U"true", U"false", U"undefined", U"ok", U"error"};
// One % is enough: the customary %% and %%% begin with it.
constexpr W kErlangLinea[] = {
    U"%"};
}  // namespace
// A capital in Erlang starts a variable, not a type, so the flag here serves to set variables
// apart from lower-case atoms. The single quote encloses atoms that need quoting and is treated
// like a string delimiter.
constinit const Sintaxis ERLANG{
    .palabras = kErlangPalabras,
    .tipos = kErlangTipos,
    .constantes = kErlangConstantes,
    .linea = kErlangLinea,
    .comillas = U"\"'",
    .mayuscula_es_tipo = true,
};

// CLOJURE: Clojure.
namespace {
// Entries such as if-let, defn- and set! contain punctuation, so they rely on CLOJURE's
// extra_cuerpo. Were the hyphen not part of a word, if-let would be read as the keyword if, then a
// hyphen, then the keyword let.
constexpr W kClojurePalabras[] = {
    U"def", U"defn", U"defn-", U"defmacro", U"defmulti", U"defmethod", U"defprotocol", U"defrecord",
    U"deftype", U"let", U"letfn", U"fn", U"if", U"if-let", U"if-not", U"when", U"when-let", U"when-not",
    U"cond", U"condp", U"case", U"do", U"loop", U"recur", U"try", U"catch", U"finally", U"throw", U"quote",
    U"var", U"ns", U"in-ns", U"require", U"import", U"use", U"set!", U"new", U"doseq", U"dotimes", U"for",
    U"and", U"or"};
constexpr W kClojureConstantes[] = {
    U"true", U"false", U"nil"};
constexpr W kClojureLinea[] = {
    U";"};
}  // namespace
// No tipos is given, and no empty array stands in for it, since C++ does not allow an array of
// length zero. The single quote is left out of comillas because in Clojure it quotes a form and
// has no partner: '(1 2) would open a string that never closes. The colon may start a word, so
// that :name is taken whole.
constinit const Sintaxis CLOJURE{
    .palabras = kClojurePalabras,
    .constantes = kClojureConstantes,
    .linea = kClojureLinea,
    .comillas = U"\"",
    .extra_cuerpo = U"-?!*+/><=",
    .extra_inicio = U":",
};

// ERRE: R.
namespace {
// library, require and source are plain functions in R, listed because they bring in other code as
// an import would.
constexpr W kErrePalabras[] = {
    U"if", U"else", U"for", U"while", U"repeat", U"function", U"return", U"break", U"next", U"in", U"library",
    U"require", U"source", U"switch"};
constexpr W kErreTipos[] = {
    U"numeric", U"character", U"logical", U"integer", U"double", U"complex", U"list", U"factor", U"vector"};
// R is case-sensitive, and so is this table: TRUE is a constant and true is not. T and F are
// ordinary variables preset to TRUE and FALSE.
constexpr W kErreConstantes[] = {
    U"TRUE", U"FALSE", U"NULL", U"NA", U"Inf", U"NaN", U"T", U"F"};
constexpr W kErreLinea[] = {
    U"#"};
}  // namespace
// The dot is a normal character in R names, so is.na and data.frame are each one word. Without it,
// is.na would split in three and its pieces would be looked up alone.
constinit const Sintaxis ERRE{
    .palabras = kErrePalabras,
    .tipos = kErreTipos,
    .constantes = kErreConstantes,
    .linea = kErreLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U".",
};

// PERL: Perl.
namespace {
// Perl compares strings with word operators such as eq, ne and lt, and repeats them with x; all
// are matched as keywords. BEGIN and END name special blocks and are upper case by definition.
constexpr W kPerlPalabras[] = {
    U"my", U"our", U"local", U"sub", U"if", U"elsif", U"else", U"unless", U"while", U"until", U"for",
    U"foreach", U"do", U"last", U"next", U"redo", U"return", U"package", U"use", U"no", U"require", U"BEGIN",
    U"END", U"eval", U"die", U"warn", U"print", U"wantarray", U"qw", U"qq", U"eq", U"ne", U"lt", U"gt", U"le",
    U"ge", U"and", U"or", U"not", U"x"};
// Perl has no type names of this kind; the list holds built-in functions that deal with what a
// value is or whether it has one.
constexpr W kPerlTipos[] = {
    U"scalar", U"defined", U"undef", U"bless"};
// __END__ and __DATA__ mark where the program text stops. The table only classes the words; it
// says nothing of the text that follows them.
constexpr W kPerlConstantes[] = {
    U"__PACKAGE__", U"__END__", U"__DATA__", U"STDIN", U"STDOUT", U"STDERR"};
constexpr W kPerlLinea[] = {
    U"#"};
}  // namespace
// The sigil is part of how a Perl variable is written, so $, @ and % may each start a word:
// $total, @items and %seen are taken whole.
constinit const Sintaxis PERL{
    .palabras = kPerlPalabras,
    .tipos = kPerlTipos,
    .constantes = kPerlConstantes,
    .linea = kPerlLinea,
    .comillas = U"\"'",
    .extra_inicio = U"$@%",
};

// JULIA: Julia.
namespace {
// abstract, primitive and mutable are reserved only when followed by type or struct; the list
// treats each word on its own.
constexpr W kJuliaPalabras[] = {
    U"baremodule", U"begin", U"break", U"catch", U"const", U"continue", U"do", U"else", U"elseif", U"end",
    U"export", U"finally", U"for", U"function", U"global", U"if", U"import", U"let", U"local", U"macro",
    U"module", U"mutable", U"primitive", U"quote", U"return", U"struct", U"try", U"using", U"where", U"while",
    U"abstract", U"type", U"public"};
// Nothing is the type and nothing, below, its single value. They differ by case alone, so this
// table must not ignore case.
constexpr W kJuliaTipos[] = {
    U"Int", U"Int8", U"Int16", U"Int32", U"Int64", U"UInt8", U"Float16", U"Float32", U"Float64", U"Bool",
    U"Char", U"String", U"Symbol", U"Vector", U"Matrix", U"Array", U"Dict", U"Tuple", U"Any", U"Nothing"};
constexpr W kJuliaConstantes[] = {
    U"true", U"false", U"nothing", U"missing", U"Inf", U"NaN"};
constexpr W kJuliaLinea[] = {
    U"#"};
}  // namespace
// #= begins with the line opener #, so the block has to be tested first, or a comment over several
// lines would end with its first line. The exclamation mark belongs to the word because Julia
// functions that change their arguments end in it, as push! does.
constinit const Sintaxis JULIA{
    .bloque = Bloque{U"#=", U"=#"},
    .palabras = kJuliaPalabras,
    .tipos = kJuliaTipos,
    .constantes = kJuliaConstantes,
    .linea = kJuliaLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"!",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// OCAML: OCaml.
namespace {
// OCaml reserves object and class, so they are here, while list, array and ref are library type
// names and stand below.
constexpr W kOcamlPalabras[] = {
    U"and", U"as", U"assert", U"begin", U"class", U"constraint", U"do", U"done", U"downto", U"else", U"end",
    U"exception", U"external", U"for", U"fun", U"function", U"functor", U"if", U"in", U"include", U"inherit",
    U"lazy", U"let", U"match", U"method", U"module", U"mutable", U"new", U"nonrec", U"object", U"of", U"open",
    U"or", U"private", U"rec", U"sig", U"struct", U"then", U"to", U"try", U"type", U"val", U"virtual", U"when",
    U"while", U"with"};
constexpr W kOcamlTipos[] = {
    U"int", U"float", U"bool", U"char", U"string", U"unit", U"list", U"array", U"option", U"ref"};
// None and Some are capitalised constructors and need this list to be consulted before the
// capital-letter rule.
constexpr W kOcamlConstantes[] = {
    U"true", U"false", U"None", U"Some"};
}  // namespace
// linea is left unset because OCaml has block comments alone. The single quote is kept out of
// comillas since it also starts type variables: in 'a list it has no partner and would open a
// string. In extra_cuerpo it keeps names such as x' whole.
constinit const Sintaxis OCAML{
    .bloque = Bloque{U"(*", U"*)"},
    .palabras = kOcamlPalabras,
    .tipos = kOcamlTipos,
    .constantes = kOcamlConstantes,
    .comillas = U"\"",
    .extra_cuerpo = U"'",
    .mayuscula_es_tipo = true,
};

// ELISP: Elisp.
namespace {
// let and let* are separate entries, as are setq and setq-default. They are told apart only
// because * and - are in ELISP's extra_cuerpo; without them both pairs would match on their
// shorter form.
constexpr W kElispPalabras[] = {
    U"defun", U"defsubst", U"defmacro", U"defvar", U"defcustom", U"defconst", U"defgroup", U"defface", U"let",
    U"let*", U"if", U"when", U"unless", U"cond", U"progn", U"lambda", U"setq", U"setq-default", U"while",
    U"dolist", U"dotimes", U"and", U"or", U"not", U"require", U"provide", U"interactive", U"save-excursion",
    U"unwind-protect", U"condition-case", U"catch", U"throw"};
// nil is both false and the empty list in Lisp, and t is the usual true value.
constexpr W kElispConstantes[] = {
    U"t", U"nil"};
constexpr W kElispLinea[] = {
    U";"};
}  // namespace
// The single quote is no string delimiter in Lisp: 'foo quotes a symbol and nothing closes it. It
// therefore stays out of comillas, as in CLOJURE.
constinit const Sintaxis ELISP{
    .palabras = kElispPalabras,
    .constantes = kElispConstantes,
    .linea = kElispLinea,
    .comillas = U"\"",
    .extra_cuerpo = U"-?!*+/><=",
};

// VIMSCRIPT: VimScript.
namespace {
// Commands are listed in full, while Vim also accepts many shortened forms; each shortened form
// would need an entry of its own, since whole words are compared.
constexpr W kVimscriptPalabras[] = {
    U"if", U"else", U"elseif", U"endif", U"while", U"endwhile", U"for", U"endfor", U"in", U"function",
    U"endfunction", U"return", U"call", U"let", U"unlet", U"const", U"try", U"catch", U"finally", U"endtry",
    U"throw", U"set", U"setlocal", U"map", U"noremap", U"nnoremap", U"inoremap", U"vnoremap", U"autocmd",
    U"augroup", U"command", U"execute", U"echo", U"echom", U"syntax", U"highlight", U"def", U"enddef",
    U"vim9script", U"import", U"export", U"source", U"normal", U"finish", U"continue", U"break"};
constexpr W kVimscriptTipos[] = {
    U"number", U"string", U"float", U"list", U"dict", U"blob", U"func"};
// The scope prefix is part of each entry, so these match only while the colon counts as part of a
// word. Split at the colon, v:true would leave a bare true, which is in no list here.
constexpr W kVimscriptConstantes[] = {
    U"v:true", U"v:false", U"v:null"};
// The double quote opens a comment in legacy script and # does so in Vim9 script; the table serves
// both.
constexpr W kVimscriptLinea[] = {
    U"\"", U"#"};
}  // namespace
// The double quote is already a comment opener, so it is left out of comillas: one character
// cannot serve as both without knowing its context. The # also has two roles: inside a word it
// joins the parts of an autoload name such as foo#bar, elsewhere it starts a comment. & and $
// start option and environment names.
constinit const Sintaxis VIMSCRIPT{
    .palabras = kVimscriptPalabras,
    .tipos = kVimscriptTipos,
    .constantes = kVimscriptConstantes,
    .linea = kVimscriptLinea,
    .comillas = U"'",
    .extra_cuerpo = U":#",
    .extra_inicio = U"&$",
};

// ASM: Asm.
namespace {
// Instructions and assembler directives share the list. int here is the interrupt instruction and
// byte a size word, not types as in C.
constexpr W kAsmPalabras[] = {
    U"mov", U"movzx", U"lea", U"add", U"sub", U"mul", U"imul", U"div", U"idiv", U"inc", U"dec", U"and", U"or",
    U"xor", U"not", U"neg", U"shl", U"shr", U"cmp", U"test", U"jmp", U"je", U"jne", U"jz", U"jnz", U"jg",
    U"jl", U"jge", U"jle", U"ja", U"call", U"ret", U"push", U"pop", U"nop", U"int", U"syscall", U"section",
    U"global", U"extern", U"db", U"dw", U"dd", U"dq", U"resb", U"resw", U"resd", U"resq", U"equ", U"byte",
    U"word", U"dword", U"qword", U"times", U"align"};
// The type list carries register names, since assembly has no types. The sizes of one register are
// separate entries: rax, eax, ax and al each need their own.
constexpr W kAsmTipos[] = {
    U"rax", U"rbx", U"rcx", U"rdx", U"rsi", U"rdi", U"rbp", U"rsp", U"r8", U"r9", U"r10", U"r11", U"r12",
    U"r13", U"r14", U"r15", U"eax", U"ebx", U"ecx", U"edx", U"esi", U"edi", U"ebp", U"esp", U"ax", U"bx",
    U"cx", U"dx", U"al", U"bl", U"cl", U"dl", U"xmm0", U"xmm1", U"xmm2", U"xmm3"};
// Assemblers differ in their comment sign, so several are accepted at once, whichever dialect the
// source uses.
constexpr W kAsmLinea[] = {
    U";", U"#", U"//"};
}  // namespace
// No constantes is given. % and . may start a word, for the register prefix of AT&T syntax and for
// directives or local labels such as .text.
constinit const Sintaxis ASM{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kAsmPalabras,
    .tipos = kAsmTipos,
    .linea = kAsmLinea,
    .comillas = U"\"'",
    .extra_inicio = U"%.",
};

// POWERSHELL: PowerShell.
namespace {
constexpr W kPowershellPalabras[] = {
    U"begin", U"break", U"catch", U"class", U"continue", U"data", U"do", U"dynamicparam", U"else", U"elseif",
    U"end", U"enum", U"exit", U"filter", U"finally", U"for", U"foreach", U"from", U"function", U"if", U"in",
    U"param", U"process", U"return", U"switch", U"throw", U"trap", U"try", U"until", U"using", U"while",
    U"workflow"};
constexpr W kPowershellTipos[] = {
    U"string", U"int", U"bool", U"array", U"hashtable", U"psobject", U"scriptblock", U"object", U"double",
    U"datetime", U"void", U"char", U"byte"};
// The dollar sign is part of each entry, so they can match only because POWERSHELL allows $ to
// start a word. $PSItem is in mixed case, so a comparison that lowered only the typed text would
// never equal it; both sides have to be folded.
constexpr W kPowershellConstantes[] = {
    U"$true", U"$false", U"$null", U"$_", U"$args", U"$PSItem"};
constexpr W kPowershellLinea[] = {
    U"#"};
}  // namespace
// Here the block opener starts with < and not with the line sign #, so the two cannot be confused
// at the opening. The hyphen is part of a word, so Get-ChildItem is one name and the for in a name
// like Wait-for is not matched alone.
constinit const Sintaxis POWERSHELL{
    .bloque = Bloque{U"<#", U"#>"},
    .palabras = kPowershellPalabras,
    .tipos = kPowershellTipos,
    .constantes = kPowershellConstantes,
    .linea = kPowershellLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"-",
    .extra_inicio = U"$",
    .ignora_caja = true,
};

// BATCH: Batch.
namespace {
// Batch commands and the words of its if statement, such as exist and errorlevel, are listed
// together in lower case and rely on ignora_caja to match ECHO or Echo.
constexpr W kBatchPalabras[] = {
    U"echo", U"set", U"setlocal", U"endlocal", U"if", U"else", U"goto", U"call", U"exit", U"pause", U"for",
    U"in", U"do", U"not", U"exist", U"defined", U"errorlevel", U"shift", U"cd", U"pushd", U"popd", U"start",
    U"cls", U"title", U"choice", U"copy", U"del"};
// nul is the null device, and on and off are the arguments of commands such as echo; none is a
// literal in the usual sense.
constexpr W kBatchConstantes[] = {
    U"nul", U"on", U"off"};
// The space after rem is part of the opener and marks the end of the word: "rem note" begins with
// it, while "remote" does not. Trimming the entry would turn any text that starts with those three
// letters into a comment.
constexpr W kBatchLinea[] = {
    U"rem ", U"::"};
}  // namespace
// The single quote is left out because batch does not use it to delimit strings; an apostrophe in
// an echoed message, as in "echo don't", would otherwise open one. % may start a word, for %PATH%
// and %1.
constinit const Sintaxis BATCH{
    .palabras = kBatchPalabras,
    .constantes = kBatchConstantes,
    .linea = kBatchLinea,
    .comillas = U"\"",
    .extra_inicio = U"%",
    .ignora_caja = true,
};

// MAKE: Make.
namespace {
// Conditionals and built-in functions stand together. word, words and wordlist are separate
// functions, and each is compared as a whole word.
constexpr W kMakePalabras[] = {
    U"ifeq", U"ifneq", U"ifdef", U"ifndef", U"else", U"endif", U"define", U"endef", U"include", U"export",
    U"override", U"vpath", U"subst", U"patsubst", U"strip", U"findstring", U"filter", U"sort", U"word",
    U"wordlist", U"words", U"dir", U"notdir", U"suffix", U"basename", U"addsuffix", U"addprefix", U"wildcard",
    U"shell"};
constexpr W kMakeLinea[] = {
    U"#"};
}  // namespace
// . starts special targets such as .PHONY, $ starts a reference, and @ silences a recipe line. The
// hyphen keeps target names such as install-strip in one piece. There are no type or constant
// lists.
constinit const Sintaxis MAKE{
    .palabras = kMakePalabras,
    .linea = kMakeLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"-",
    .extra_inicio = U"$.@",
};

// CMAKE: CMake.
namespace {
// CMake command names ignore case, so the lower-case entries also stand for ADD_EXECUTABLE and the
// like. string and list are commands here, and with case ignored they take STRING and LIST in any
// other role too.
constexpr W kCmakePalabras[] = {
    U"add_executable", U"add_library", U"add_subdirectory", U"add_custom_command", U"add_custom_target",
    U"add_dependencies", U"add_test", U"cmake_minimum_required", U"configure_file", U"enable_testing",
    U"find_library", U"find_package", U"find_path", U"find_program", U"foreach", U"endforeach", U"function",
    U"endfunction", U"if", U"else", U"elseif", U"endif", U"include", U"install", U"list", U"macro",
    U"endmacro", U"message", U"option", U"project", U"set", U"string", U"target_link_libraries",
    U"target_include_directories", U"while"};
// These are cache-entry types and the visibility words of the target commands, not types of a
// language.
constexpr W kCmakeTipos[] = {
    U"BOOL", U"FILEPATH", U"PATH", U"INTERNAL", U"PUBLIC", U"PRIVATE", U"INTERFACE"};
constexpr W kCmakeConstantes[] = {
    U"ON", U"OFF", U"TRUE", U"FALSE", U"NOTFOUND", U"REQUIRED", U"QUIET"};
constexpr W kCmakeLinea[] = {
    U"#"};
}  // namespace
// ignora_caja covers all three lists at once, so a lower-case public matches PUBLIC and on matches
// ON. A new upper-case argument word must therefore not repeat a command name.
constinit const Sintaxis CMAKE{
    .palabras = kCmakePalabras,
    .tipos = kCmakeTipos,
    .constantes = kCmakeConstantes,
    .linea = kCmakeLinea,
    .comillas = U"\"",
    .extra_inicio = U"$",
    .ignora_caja = true,
};

// DOCKERFILE: Dockerfile.
namespace {
// Entries are in capitals, the usual way to write instructions, whereas the SQL list is in lower
// case. With ignora_caja set for both, neither spelling may be assumed for the table side of a
// comparison.
constexpr W kDockerfilePalabras[] = {
    U"FROM", U"RUN", U"CMD", U"LABEL", U"MAINTAINER", U"EXPOSE", U"ENV", U"ADD", U"COPY", U"ENTRYPOINT",
    U"VOLUME", U"USER", U"WORKDIR", U"ARG", U"ONBUILD", U"STOPSIGNAL", U"HEALTHCHECK", U"SHELL", U"AS"};
constexpr W kDockerfileLinea[] = {
    U"#"};
}  // namespace
// Dockerfile instructions ignore case, so from is as good as FROM. $ may start a word for
// references such as $HOME.
constinit const Sintaxis DOCKERFILE{
    .palabras = kDockerfilePalabras,
    .linea = kDockerfileLinea,
    .comillas = U"\"'",
    .extra_inicio = U"$",
    .ignora_caja = true,
};

// NIX: Nix.
namespace {
// import, derivation and builtins are predefined names in Nix and not reserved words; mkDerivation
// comes from its package library.
constexpr W kNixPalabras[] = {
    U"let", U"in", U"with", U"rec", U"inherit", U"if", U"then", U"else", U"assert", U"import", U"builtins",
    U"derivation", U"mkDerivation", U"or"};
constexpr W kNixConstantes[] = {
    U"true", U"false", U"null"};
constexpr W kNixLinea[] = {
    U"#"};
}  // namespace
// Nix names may contain hyphens and apostrophes, so both belong to the body of a word: build-tools
// is one name, not a subtraction. An apostrophe that does not follow a name character is left to
// comillas.
constinit const Sintaxis NIX{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kNixPalabras,
    .constantes = kNixConstantes,
    .linea = kNixLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"-'",
};

// HCL: Terraform.
namespace {
// Block types such as resource and arguments such as count and for_each share the list. They are
// ordinary identifiers in HCL and gain meaning from their place, which the list does not check.
constexpr W kHclPalabras[] = {
    U"resource", U"provider", U"variable", U"output", U"locals", U"module", U"data", U"terraform", U"backend",
    U"required_providers", U"for_each", U"depends_on", U"count", U"lifecycle", U"dynamic", U"for", U"in",
    U"if", U"content"};
// map, list and object are type constructors, written with an argument as in list(string); both
// words match here.
constexpr W kHclTipos[] = {
    U"string", U"number", U"bool", U"list", U"map", U"set", U"object", U"tuple", U"any"};
constexpr W kHclConstantes[] = {
    U"true", U"false", U"null"};
constexpr W kHclLinea[] = {
    U"#", U"//"};
}  // namespace
// The hyphen is legal inside HCL identifiers, so a name such as my-bucket stays whole.
constinit const Sintaxis HCL{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kHclPalabras,
    .tipos = kHclTipos,
    .constantes = kHclConstantes,
    .linea = kHclLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"-",
};

// PROTO: Protobuf.
namespace {
// map is written like a type, as in map<string, int32>, but counts as a keyword and so is not
// repeated among the scalar types. to and max belong to ranges such as "100 to max".
constexpr W kProtoPalabras[] = {
    U"syntax", U"package", U"import", U"option", U"message", U"enum", U"service", U"rpc", U"returns", U"oneof",
    U"map", U"reserved", U"repeated", U"optional", U"required", U"extend", U"extensions", U"to", U"max",
    U"stream"};
// These are the scalar types. Message and enum names are the author's own and are recognised by
// their capital, through mayuscula_es_tipo.
constexpr W kProtoTipos[] = {
    U"double", U"float", U"int32", U"int64", U"uint32", U"uint64", U"sint32", U"sint64", U"fixed32",
    U"fixed64", U"sfixed32", U"sfixed64", U"bool", U"string", U"bytes"};
constexpr W kProtoConstantes[] = {
    U"true", U"false"};
constexpr W kProtoLinea[] = {
    U"//"};
}  // namespace
constinit const Sintaxis PROTO{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kProtoPalabras,
    .tipos = kProtoTipos,
    .constantes = kProtoConstantes,
    .linea = kProtoLinea,
    .comillas = U"\"'",
    .mayuscula_es_tipo = true,
};

// GRAPHQL: GraphQL.
namespace {
// GraphQL reserves almost none of these, so a field may be called type or input, and it would
// match here as well.
constexpr W kGraphqlPalabras[] = {
    U"query", U"mutation", U"subscription", U"fragment", U"on", U"type", U"interface", U"union", U"enum",
    U"input", U"scalar", U"schema", U"extend", U"directive", U"implements", U"repeatable"};
constexpr W kGraphqlTipos[] = {
    U"Int", U"Float", U"String", U"Boolean", U"ID"};
constexpr W kGraphqlConstantes[] = {
    U"true", U"false", U"null"};
constexpr W kGraphqlLinea[] = {
    U"#"};
}  // namespace
// The single quote is no delimiter in GraphQL, so comillas holds one character and the triple flag
// concerns that one: """ encloses descriptions. @ stands before directives such as @deprecated.
constinit const Sintaxis GRAPHQL{
    .palabras = kGraphqlPalabras,
    .tipos = kGraphqlTipos,
    .constantes = kGraphqlConstantes,
    .linea = kGraphqlLinea,
    .comillas = U"\"",
    .sigilos = U"@",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// TEX: TeX.
namespace {
// In C++ source the doubled backslash is one character, so the first entry is \begin, six
// characters long. The backslash is part of every entry: the plain word section in running text is
// not a command and does not match.
constexpr W kTexPalabras[] = {
    U"\\begin", U"\\end", U"\\documentclass", U"\\usepackage", U"\\newcommand", U"\\renewcommand",
    U"\\maketitle", U"\\section", U"\\subsection", U"\\subsubsection", U"\\chapter", U"\\part", U"\\paragraph",
    U"\\label", U"\\ref", U"\\cite", U"\\include", U"\\input", U"\\item", U"\\textbf", U"\\textit", U"\\emph",
    U"\\title", U"\\author", U"\\date", U"\\caption", U"\\def", U"\\let", U"\\newenvironment"};
constexpr W kTexLinea[] = {
    U"%"};
}  // namespace
// The backslash must be able to start a word, or no keyword above could match. comillas is left
// unset because TeX text is prose: the apostrophe in "don't" would open a string and swallow what
// follows.
constinit const Sintaxis TEX{
    .palabras = kTexPalabras,
    .linea = kTexLinea,
    .extra_inicio = U"\\",
};

// GROOVY: Groovy.
namespace {
// def declares a variable or method without a stated type, so it is a keyword and not a type.
constexpr W kGroovyPalabras[] = {
    U"abstract", U"as", U"assert", U"break", U"case", U"catch", U"class", U"const", U"continue", U"def",
    U"default", U"do", U"else", U"enum", U"extends", U"final", U"finally", U"for", U"goto", U"if",
    U"implements", U"import", U"in", U"instanceof", U"interface", U"native", U"new", U"package", U"private",
    U"protected", U"public", U"return", U"static", U"super", U"switch", U"synchronized", U"this", U"throw",
    U"throws", U"trait", U"transient", U"try", U"void", U"volatile", U"while"};
constexpr W kGroovyTipos[] = {
    U"int", U"long", U"double", U"float", U"boolean", U"char", U"byte", U"short", U"String", U"Object",
    U"List", U"Map", U"Integer", U"BigDecimal", U"BigInteger"};
// it is the implicit parameter of a closure, as in Kotlin, and no literal.
constexpr W kGroovyConstantes[] = {
    U"true", U"false", U"null", U"it"};
constexpr W kGroovyLinea[] = {
    U"//"};
}  // namespace
// Groovy has triple strings with both quote characters in comillas, and @ covers annotations.
constinit const Sintaxis GROOVY{
    .bloque = Bloque{U"/*", U"*/"},
    .palabras = kGroovyPalabras,
    .tipos = kGroovyTipos,
    .constantes = kGroovyConstantes,
    .linea = kGroovyLinea,
    .comillas = U"\"'",
    .sigilos = U"@",
    .comillas_triples = true,
    .mayuscula_es_tipo = true,
};

// CRYSTAL: Crystal.
namespace {
// is_a? and responds_to? end in a question mark and match only because CRYSTAL's extra_cuerpo
// holds it; otherwise the words would stop at is_a and responds_to.
constexpr W kCrystalPalabras[] = {
    U"abstract", U"alias", U"annotation", U"as", U"asm", U"begin", U"break", U"case", U"class", U"def", U"do",
    U"else", U"elsif", U"end", U"ensure", U"enum", U"extend", U"for", U"fun", U"if", U"include",
    U"instance_sizeof", U"is_a?", U"lib", U"macro", U"module", U"next", U"of", U"out", U"pointerof",
    U"private", U"protected", U"require", U"rescue", U"responds_to?", U"return", U"select", U"self", U"sizeof",
    U"struct", U"super", U"then", U"type", U"typeof", U"uninitialized", U"union", U"unless", U"until", U"when",
    U"while", U"yield"};
// Nil is the type and nil, below, its value; the two are kept apart by case alone.
constexpr W kCrystalTipos[] = {
    U"Int8", U"Int16", U"Int32", U"Int64", U"UInt8", U"UInt16", U"UInt32", U"UInt64", U"Float32", U"Float64",
    U"String", U"Char", U"Bool", U"Symbol", U"Array", U"Hash", U"Nil", U"Proc", U"Tuple"};
constexpr W kCrystalConstantes[] = {
    U"true", U"false", U"nil"};
constexpr W kCrystalLinea[] = {
    U"#"};
}  // namespace
// @ belongs to the name of an instance variable, so it starts a word here and is no sigil, as in
// RUBY. Crystal's annotations also begin with @, followed by a bracket.
constinit const Sintaxis CRYSTAL{
    .palabras = kCrystalPalabras,
    .tipos = kCrystalTipos,
    .constantes = kCrystalConstantes,
    .linea = kCrystalLinea,
    .comillas = U"\"'",
    .extra_cuerpo = U"?!",
    .extra_inicio = U"@",
    .mayuscula_es_tipo = true,
};

}  // namespace nivora_widget_text_editor_core::sintaxis
