@override
Future<void> main() async { late final x = '''a
b'''; print(null); }
