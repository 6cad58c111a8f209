// Every message text of the script interpreter, in one table: the formats that scriptError and the
// plain message boxes of the runs are given.
#pragma once

namespace scrivan::scriptmsg {

// ---- script files and headers
inline constexpr char ScriptMissing[] = "Conversion script %s doesn't exist";
// The texts serve as printf-style formats, so the number, order and type of their conversions must
// match the arguments at each call. A change here has to be made together with the callers.
inline constexpr char ScriptCannotOpen[] = "Can't open script file %s";
// Being inline, each array has a single definition shared by the source files that include this
// header, instead of a copy in each.
inline constexpr char ScriptReadError[] = "Read error on conversion script %s";
inline constexpr char NotAScript[] = "The file %s is not formatted as a script.";
inline constexpr char GameSystemExpected[] = "Game system string expected";
inline constexpr char TitleExpected[] = "Script title expected.";
inline constexpr char MenuDefinedTwice[] = "A menu has already been defined for this script.";
inline constexpr char FirstScriptLine[] = "Conversion script v. 1";

// ---- tokenizer and statement scanner
inline constexpr char NullPosition[] = "Internal error: null pointer in readToken.";
// The function's name is plain text here, so renaming readToken means editing this message as
// well.
inline constexpr char UnterminatedString[] = "Unterminated string.";
// Differs from the text above only by the missing period. They are separate arrays, so rewording
// one leaves the other as it was.
inline constexpr char UnterminatedStringNoStop[] = "Unterminated string";
inline constexpr char NoStringTerminator[] = "No terminator on string";
inline constexpr char StringTooLong[] = "String too long";
inline constexpr char ValueTooLong[] = "Value too long";
inline constexpr char PrematureEndScanning[] = "Premature end found scanning for statement end";
inline constexpr char BufferFilled[] = "Buffer filled while scanning";
inline constexpr char MissingOpenParen[] = "Missing '('";
inline constexpr char MissingCloseParen[] = "Missing ')' on if/for";
inline constexpr char ExpressionTooLong[] = "Expression too long";
inline constexpr char MissingEndQuote[] = "Missing end quote on name";

// ---- statements and control flow
inline constexpr char UserCanceled[] = "User canceled.";
inline constexpr char MisplacedBranch[] = "Misplaced endif/else/elseif";
// Needs a string argument, while the next message is the same complaint without one. Using this
// format with no argument would be undefined behaviour.
inline constexpr char NoCurrentItemForOption[] = "No current item for option (processing %s)";
inline constexpr char NoItemForOption[] = "No current item for option";
inline constexpr char ScriptModeNotOutermost[] = "scriptmode command may appear only at outermost level of script.";
inline constexpr char UnknownCommand[] = "Unknown command: %s";
inline constexpr char NotImplemented[] = "Command not implemented: %s";
inline constexpr char ReturnExpressionError[] = "Error in return expression: %s";
inline constexpr char IfExpressionError[] = "Error in if expression: %s";
// The number is the line where the if starts, so it has to be remembered before its block is read;
// by the time the endif is missed, the current line has moved on.
inline constexpr char MissingEndif[] = "Missing endif on if starting at line %d";
inline constexpr char ForVariableExpected[] = "Expected variable name in for assignment";
inline constexpr char ForSemicolonExpected[] = "Expected semicolon for for";
inline constexpr char ForSameVariable[] =
    "The same variable name must be used in the initialization and increment parts of the for";
// The variable comes first and the value second, both as text: "n" and "1" give "Unable to
// initialize n to 1".
inline constexpr char ForInitFailed[] = "Unable to initialize %s to %s";
inline constexpr char ControlExpressionError[] = "Unable to evaluate control expression: %s";
// Like the if message, this wants the starting line of the loop as an int, not the line where
// reading stopped.
inline constexpr char MissingEndfor[] = "Missing endfor (for started on line %d)";
inline constexpr char IncrementExpressionError[] = "Unable to evaluate increment expression: %s";
inline constexpr char ForIncrementFailed[] = "Error incrementing for variable";
inline constexpr char MissingEndwhile[] = "Missing endwhile (for started on line %d)";
inline constexpr char MissingDataList[] = "Can't find data list %s";
inline constexpr char MissingListWindow[] = "Can't find list window %s";
inline constexpr char MissingEndforeach[] = "Missing endfor (foreach started on line %d)";
inline constexpr char IncludeCannotOpen[] = "Can't open include file %s";
inline constexpr char IncludeReadError[] = "Error reading include file: %s";
// Names the file but not the bound, so changing MaxIncludeNesting needs no edit here.
inline constexpr char IncludeTooDeep[] = "Include files nested too deeply: %s";
// The script's game system comes first and the sheet's second. Swapped arguments would still
// format without complaint but blame the wrong side.
inline constexpr char ExecMismatch[] = "You have attempted to exec a %s script on a %s character sheet.";
// Takes no argument and does not mention the bound of 200 nested statements, so the text stays
// right if MaxScriptBlockNesting changes.
inline constexpr char NestedTooDeeply[] = "Statements nested too deeply";
inline constexpr char PrematureEndOfScript[] = "Premature end of script";
inline constexpr char PrematureEndOfCommand[] = "Premature end of command.";
inline constexpr char UnmatchedBlockEnd[] = "Unmatched %s found";
inline constexpr char IfEndifMissing[] = "Error in if -- endif may be missing.";
inline constexpr char MissingEndlist[] = "Missing endlist";
inline constexpr char MissingEndAfterTilde[] = "Missing end after ~";
// parseScriptMenuItem passes this directly as the format. That works because it holds no percent
// sign; a literal one would have to be written doubled.
inline constexpr char MenuItemWithoutBody[] = "Never found body of menuitem -- no '{' found.";
inline constexpr char MissingEndoptions[] = "Missing options";
// The quotes belong to the format, so the keyword is passed bare: endif gives: Keyword "endif"
// found; expecting semicolon.
inline constexpr char KeywordInsteadOfSemicolon[] = "Keyword \"%s\" found; expecting semicolon";
inline constexpr char SubroutineNotHere[] = "Subroutine may not be define here.";
inline constexpr char SubmenuExpected[] = "Expected submenu; found '%s'.";

// ---- variables and assignment
inline constexpr char DefineFailed[] = "Error defining %s";
inline constexpr char RedefinedAsArray[] = "Redefined %s as an array";
inline constexpr char AssignmentExpressionError[] = "Error in assignment expression (may be missing semicolon): %s";
inline constexpr char AssignmentEqualsExpected[] = "Illegal command or '=' expected for assignment";
inline constexpr char AssignmentExpressionMissing[] = "Expression missing for assignment";
// The item is the first argument and the list the second, the same order as in ItemNotInDataList
// and FoundNoItem.
inline constexpr char ItemNotInList[] = "Cannot find %s in list %s";
// The dot between the two names is part of the format, so they are passed as two strings and not
// already joined.
inline constexpr char NotADialogFieldTarget[] = "%s.%s is not a field in a dialog";
inline constexpr char FieldReferenceColon[] = "Colon missing in field reference";
inline constexpr char NotADialogField[] = "%s.%s is not a dialog field";
inline constexpr char PictureToNonPicture[] = "Assigned picture to non-picture field (%s)";
inline constexpr char DialogFieldSetFailed[] = "Error setting dialog field %s.%s";
inline constexpr char IllegalAssignmentSymbol[] = "Bad command or illegal symbol for assignment";
// The variable is the first argument and the dialog that already defines it the second.
// VariableOfList follows the same order with a list.
inline constexpr char VariableOfDialog[] =
    "The variable '%s' cannot be assigned because the dialog '%s' already defines a variable by that name";
inline constexpr char VariableOfList[] = "The variable '%s' cannot be assigned because the list '%s' defines it.";
inline constexpr char SheetDefineFailed[] = "Error defining '%s' in character sheet.";
inline constexpr char SheetSetFailed[] = "Error setting '%s' in character sheet.";
inline constexpr char ScriptDefineFailed[] = "Error defining '%s'";
inline constexpr char ScriptSetFailed[] = "Error setting '%s'";
inline constexpr char UnknownName[] = "(unknown)";

// ---- substitution and the "$+" functions
inline constexpr char ExpressionOverflow[] = "Expression overflow";
inline constexpr char MissingDollarCharacter[] = "Missing character after $ in expression";
// The dollar signs are ordinary characters to the formatter, so this text takes no arguments
// despite its look.
inline constexpr char NoCurrentReference[] = "No current item, $l, $o, $n, $v or $c reference found";
inline constexpr char FunctionNameMissing[] = "Couldn't read function after $+";
// The "$+" prefix is in the format, so the function name is passed without it: "value" gives
// "Missing '(' after $+value".
inline constexpr char FunctionParenMissing[] = "Missing '(' after $+%s";
inline constexpr char FunctionArguments[] = "Bad arguments for $+%s";
inline constexpr char UnknownFunction[] = "Unknown function: $+%s";
inline constexpr char NotAListName[] = "'%s' is not a list name.";
inline constexpr char NoDataSheetList[] = "Can't find data sheet list %s for %s.";
inline constexpr char NotASublist[] = "'%s' is not a sublist";
inline constexpr char SublistMissing[] = "Can't find sublist '%s'";
inline constexpr char NoRandomItem[] = "Cannot find an item at random";
inline constexpr char CommaAfterList[] = "',' missing after list name in $+%s";
inline constexpr char ItemNameMissing[] = "Item name missing in $+%s";
inline constexpr char ParenAfterList[] = "')' missing after list name in $+%s";
// Spells out the function name where CommaAfterList and ParenAfterList take it as an argument, so
// nothing may be passed for it.
inline constexpr char DotAfterList[] = "'.' missing after list name in $+value";
inline constexpr char FieldNameMissing[] = "Field name missing in $+value";

// ---- subroutines
inline constexpr char SubroutineNameExpected[] = "Expected subroutine name";
inline constexpr char SubroutineRedefined[] = "Subroutine %s redefined";
// Takes the parameter's position as an int. The name itself is not shown, so the number is what
// leads a script writer to the right place.
inline constexpr char IllegalParameter[] = "Illegal parameter name: parameter %d";
inline constexpr char CommaAfterParameter[] = "Expected comma after parameter %d";
inline constexpr char BraceExpected[] = "Expected { for subroutine definition.";
inline constexpr char MissingSubroutineEnd[] = "Missing } at end of subroutine definition";
inline constexpr char SubroutineUndefined[] = "Subroutine %s undefined.";
inline constexpr char RecursiveCall[] = "Recursive subroutine call: %s.";
inline constexpr char MissingParameters[] = "Missing parameters in call to %s.";
inline constexpr char MissingCallParen[] = "Missing ) in subroutine call.";
inline constexpr char TooManyParameters[] = "Too many parameters found for %s.";
// Takes the argument's number, while the next format takes the expression's text. Mixing them up
// would make the formatter read an int as a string pointer.
inline constexpr char ArgumentTooLong[] = "Argument %d is too long.";
inline constexpr char ArgumentExpressionError[] = "Error in argument expression: %s";
inline constexpr char WrongParameterCount[] = "Incorrect number of parameters in call to %s.";
// Takes the subroutine's name alone; the bound of MaxCallNesting is not part of the text.
inline constexpr char CallsTooDeep[] = "Subroutine calls nested too deeply: %s.";

// ---- runs
inline constexpr char ScriptInProgressCaption[] = "Script in Progress";
inline constexpr char ScriptInProgress[] = "A script is already in progress.";
inline constexpr char NoScriptContext[] = "Can't create script context";
inline constexpr char NoExecContext[] = "Unable to create new context for exec.";
// Needs five strings: the sheet's game system, the wanted one, the script's source and
// destination, and the system named in the advice about the template. The blank line between
// complaint and advice is made by the double "\r\n".
inline constexpr char ConversionMismatch[] =
    "You have attempted to convert this %s character sheet to %s using a %s to %s conversion script.\r\n\r\n"
    "Make sure you select a destination template that uses the %s game system, or select another conversion "
    "script.";
// The level is a string conversion, so a numeric level must be turned into text first: "Climbing"
// and "12" give "Unconverted: Climbing-12".
inline constexpr char UnconvertedWithLevel[] = "Unconverted: %s-%s";
inline constexpr char UnconvertedName[] = "Unconverted: %s";
// The count comes first as an int, then the list name: 3 and "Skills" give "3 item(s) not
// converted. Added to Skills list." The next format is for a count without a list.
inline constexpr char UnconvertedAdded[] = "%d item(s) not converted. Added to %s list.";
inline constexpr char UnconvertedCount[] = "%d item(s) not converted.";
inline constexpr char RunFailed[] = "Error running script.";
inline constexpr char ChargenNotSet[] =
    "Chargen template and script must be set in character sheet info before character generation can be done.";
inline constexpr char GenerationFailed[] = "Error generating new character sheet.";
inline constexpr char ConversionCanceled[] = "Conversion canceled.";
inline constexpr char ScriptErrorCaption[] = "Script Error";
// Starts with a blank line because it is meant to follow a message. Its fixed characters number
// 34, so within ScriptSuffixChars (255) the file name, line number and item name share 221.
inline constexpr char SuffixWithItem[] = "\r\n\r\nFile: %s, line: %d\r\nCurrent Item: %s";
// Takes the same three arguments as the format above, in the same order, so either can be chosen
// without changing the argument list.
inline constexpr char SuffixWithLastItem[] = "\r\n\r\nFile: %s, line: %d\r\nLast Item Added: %s";
// Has no item conversion: file name and line are the whole argument list. "a.scp" and 12 end the
// message with "File: a.scp, line: 12".
inline constexpr char SuffixPlain[] = "\r\n\r\nFile: %s, line: %d";

// ---- field scripts and the sheet's load script
inline constexpr char FieldScriptName[] = "Dialog Item script: %s";
// This caption and the two formats below repeat texts that script_menus.cpp keeps for itself.
// Rewording them here does not change the boxes shown by runScriptMenuItem.
inline constexpr char GameSystemMismatchCaption[] = "Game System Mismatch";
inline constexpr char SourceSystemMismatch[] = "Source game system in script (%s) doesn't match original file (%s)";
inline constexpr char DestinationSystemMismatch[] = "Destination game system in script (%s) doesn't match new file (%s)";
inline constexpr char NoSheetScriptContext[] = "Unable to create context for character sheet script.";

// ---- adding items and options
inline constexpr char MissingNewNameBracket[] = "Missing ']' in new name";
inline constexpr char PeriodMissing[] = "Period missing between list and item names";
// The limit is an int argument after the list name, so the message follows the value the caller
// enforces.
inline constexpr char TooManyItems[] = "The script attempted to add too many items to the list '%s'. The limit is %d.";
inline constexpr char CannotDuplicate[] = "Couldn't duplicate pattern item %s";
inline constexpr char ItemNotInDataList[] = "Can't find '%s' in list %s.";
inline constexpr char LevelCopyFailed[] = "Error copying expression for %s";
inline constexpr char MissingLookupValue[] = "Missing value in lookup array: %s";
inline constexpr char MissingNewOptionBracket[] = "Missing ']' in new option name";
inline constexpr char OptionNotInDataSheet[] = "Cannot find option %s in data sheet";
inline constexpr char BadAddExpression[] = "Bad expression in add: %s.";

// ---- list, options and item blocks
inline constexpr char ListNested[] = "List nested inside list";
inline constexpr char ListNameString[] = "String required for list name";
inline constexpr char TildeAfterMember[] = "'~' expected after list member";
inline constexpr char TildeAfterCategory[] = "'~' expected after category";
inline constexpr char TildeAfterDefault[] = "'~' required after default member";
inline constexpr char SameNameNeedsDestination[] = "destination required for use of samename";
inline constexpr char NoCurrentItemForOptions[] = "No current item for options";
inline constexpr char ItemListComma[] = "Missing comma after list name in item";
inline constexpr char ItemExpressionError[] = "Error in item expression: %s";
inline constexpr char FoundNoItem[] = "Found no item %s in list %s";
inline constexpr char ListNotOpenForIndex[] = "List %s is not open and list index specified for item.";
// The list name precedes the index, and the index is an int: "Skills" and 7 give "List Skills has
// no item 7."
inline constexpr char ListHasNoItem[] = "List %s has no item %d.";
inline constexpr char ItemNameKind[] = "Name of item must evaluate to a string or index.";
inline constexpr char MissingEnditem[] = "Missing enditem (item started on line %d)";

// ---- changing items
inline constexpr char SetEqualsMissing[] = "Missing '=' in set";
// The "$@" is literal text and no conversion, so the format takes no arguments.
inline constexpr char SetNeedsAddedItem[] = "Set $@ may be used only after adding item.";
inline constexpr char SetNeedsCurrentItem[] = "Set may be used only within list or foreach";
inline constexpr char SetExpressionMissing[] = "Expression missing for set";
inline constexpr char SetExpressionError[] = "Error in set expression (may be missing semicolon): %s";
inline constexpr char SetLevelMemory[] = "Out of memory duplicating new level in set: %s";
inline constexpr char SetNameMemory[] = "Out of memory duplicating name in set: %s";
inline constexpr char SetAliasMemory[] = "Out of memory duplicating alias in set: %s";
inline constexpr char SetNotesMemory[] = "Out of memory setting item notes";
inline constexpr char SetVarnameString[] = "String required for set varname";
inline constexpr char SetVarnameMemory[] = "Out of memory setting varname";
inline constexpr char UnknownSetValue[] = "Unknown value in set: %s";
inline constexpr char NoParentListWindow[] = "Unable to find parent list window for %s.";
inline constexpr char NoItemToDelete[] = "No item to delete";
inline constexpr char DeleteOnlyAdded[] = "May delete only items that have been added.";
inline constexpr char NoListWindowForItem[] = "Unable to find list window for item: %s";
inline constexpr char MissingSublistName[] = "Missing sublist name in opensublist";
inline constexpr char SublistNameMissing[] = "Sublist name missing in opensublist";
// The sublist is named first and the list that was searched second; reversed, the message would
// send the reader to the wrong level.
inline constexpr char SublistNotFound[] = "Sublist %s not found in list %s.";
inline constexpr char SublistInDialogList[] = "openwindow not implemented for lists in dialogs.";
inline constexpr char SortlistParse[] = "Error parsing sortlist.";
inline constexpr char NoListInNewSheet[] = "Can't find list '%s' in new character sheet";
inline constexpr char SortOrderParse[] = "Error parsing sortlist sort order.";
inline constexpr char UnknownSortOrder[] = "Unknown sort order for sortlist: %s";
inline constexpr char SortDirectionParse[] = "Error parsing sortlist sort direction.";
inline constexpr char UnknownSortDirection[] = "Unknown sort direction: %s";

// ---- copy and conversion statements
inline constexpr char NoCurrentItemForCopyitem[] = "No current item for copyitem";
inline constexpr char CopyListString[] = "String expected for copyList";
// The four copyList and copyDialog lookups differ in which sheet lacks the name. "New" is the
// destination and "old" the original, so the choice of format carries that information, not an
// argument.
inline constexpr char CopyListNoNew[] = "copyList: can't find new list '%s'";
inline constexpr char CopyListNoOld[] = "copyList: can't find old list '%s'";
inline constexpr char CopyDialogString[] = "String expected for copyDialog";
inline constexpr char CopyDialogNoOld[] = "copyDialog: dialog '%s' doesn't exist in original character sheet.";
inline constexpr char CopyDialogNoNew[] = "copyDialog: dialog '%s' doesn't exist in new character sheet.";
inline constexpr char CopyNotesOutside[] = "copynotes found outside list command";
inline constexpr char CopyNotesNoItem[] = "copynotes -- no item added to copy notes to.";
inline constexpr char CopyOptionOutside[] = "copyoption found outside options command";
inline constexpr char CopyOptionNoItem[] = "copyoption -- no item added to copy option to.";
inline constexpr char UnconvertedString[] = "Expected string after unconverted";
inline constexpr char UnconvertedNoList[] = "Can't find list %s in new character sheet";

// ---- sheet conversion operations
inline constexpr char NoDestinationLists[] = "No lists in destination character sheet.";
// The first string is the list that was asked for, the second the one used instead. "Feats" and
// "Skills" report that Feats is missing and that items go to Skills.
inline constexpr char AddingToFirstList[] =
    "Can't find list named %s in new character sheet.\r\nAdding items to %s instead.";
inline constexpr char ScriptVariableDefine[] = "Unable to define script-added variable %s.";
inline constexpr char NoSelectionList[] = "Can't find selection list for '%s'";
// The field comes first and its dialog second: "Race" and "Main" read "the type of 'Race' in
// dialog 'Main' is different".
inline constexpr char IncompatibleField[] =
    "Old and new character sheets are not compatible: the type of '%s' in dialog '%s' is different.";
// Holds the name copyDlgItem as plain text, which a rename of that function would not update.
inline constexpr char BadCopyDlgItemCase[] = "Bad case in copyDlgItem";
inline constexpr char PictureFileMissing[] = "The file %s does not exist. Cannot assign picture.";
inline constexpr char PictureFileUnreadable[] = "Cannot read image file '%s' to assign picture.";

// ---- progress windows of runs
inline constexpr char GeneratingSheet[] = "Generating character sheet...";
inline constexpr char ConvertingSheet[] = "Converting character sheet...";

}  // namespace scrivan::scriptmsg
