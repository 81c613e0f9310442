@Injectable()
class Store<T> implements Repo { readonly items: Array<T> = []; }
let n: number = 0x1F + 1..2;
/* multi
   line */ type Id = string;
